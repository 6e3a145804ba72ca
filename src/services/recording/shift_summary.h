#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_types.h"

#include <QList>

#include <array>
#include <chrono>
#include <optional>

// The figures of a shift report, folded from a session's readings in time order. Every figure is
// decision support, computed from the raw stored values with the same rules as the live view.
class ShiftSummary final
{
public:
    // Silences longer than this between two readings are data gaps; the time of a gap counts
    // towards no figure.
    static constexpr std::chrono::seconds gapThreshold {10};

    struct Gap
    {
        Timestamp start;
        Timestamp end;
    };
    struct Peak
    {
        int value = 0;
        Timestamp time;
    };
    struct SensorMaximum
    {
        std::optional<double> celsius;   // empty when the sensor never had a valid reading
        Timestamp time;
    };
    struct ChartPoint
    {
        Timestamp time;
        int peakPressure;
        std::array<std::optional<double>, MatReading::temperatureSensorCount> temperatures;
    };

    void add(const MatReading &reading);

    qint64 readingCount() const { return m_count; }
    std::optional<Timestamp> first() const { return m_first; }
    std::optional<Timestamp> last() const { return m_last; }
    const QList<Gap> &gaps() const { return m_gaps; }
    std::chrono::microseconds gapTime() const;
    std::optional<Peak> peakPressure() const { return m_peak; }
    // Time during which the highest cell was above MatReading::highPressureThreshold: each reading
    // holds until the next one, and the reading before a gap holds for none of it.
    std::chrono::microseconds timeAboveHighPressure() const { return m_aboveHigh; }
    // Time with at least one clinical temperature alert, and how many separate episodes.
    std::chrono::microseconds temperatureAlertTime() const { return m_alertTime; }
    int temperatureAlertEpisodes() const { return m_alertEpisodes; }
    const std::array<SensorMaximum, MatReading::temperatureSensorCount> &sensorMaxima() const
    {
        return m_maxima;
    }
    // Every reading thinned to at most about `maxPoints` points for the charts (the highest
    // pressure of each bucket is kept, so that no peak disappears from the chart).
    QList<ChartPoint> chartPoints(int maxPoints) const;

private:
    void closeInterval(Timestamp until);

    qint64 m_count = 0;
    std::optional<Timestamp> m_first;
    std::optional<Timestamp> m_last;
    bool m_lastAboveHigh = false;
    bool m_lastAlert = false;
    QList<Gap> m_gaps;
    std::optional<Peak> m_peak;
    std::chrono::microseconds m_aboveHigh {0};
    std::chrono::microseconds m_alertTime {0};
    int m_alertEpisodes = 0;
    std::array<SensorMaximum, MatReading::temperatureSensorCount> m_maxima {};
    QList<ChartPoint> m_points;
};
