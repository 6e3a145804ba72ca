#pragma once

#include "models/load_metrics.h"
#include "models/timestamp.h"

#include <QList>
#include <chrono>
#include <optional>

// The recent path of the centre of pressure, kept by reading time: every point no older than the
// span before the newest reading. A reading without contact is kept as a gap, so the path is not
// drawn across a moment when nobody was on the mat. Readings that go back in time (a replay
// that jumps, a clock set back) start a new path rather than drawing a line back through time.
class CentreOfPressureTrail final
{
public:
    static constexpr std::chrono::seconds defaultSpan {60};

    struct Point
    {
        Timestamp timestamp;
        std::optional<CentreOfPressure> centre;
        bool operator==(const Point &) const = default;
    };

    explicit CentreOfPressureTrail(std::chrono::microseconds span = defaultSpan);

    // Adds the centre of one reading; a reading stamped like the newest one is ignored (the same
    // reading shown again).
    void add(Timestamp timestamp, std::optional<CentreOfPressure> centre);
    void clear() { m_points.clear(); }

    // Oldest first.
    const QList<Point> &points() const { return m_points; }
    std::chrono::microseconds span() const { return m_span; }
    // How far through the span a point of `timestamp` is, 0 (newest) to 1 (about to leave).
    double age(Timestamp timestamp) const;

private:
    std::chrono::microseconds m_span;
    QList<Point> m_points;
};
