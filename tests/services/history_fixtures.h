#pragma once

#include "models/mat_reading.h"
#include "services/sensor_history_service.h"

#include <chrono>

// Small builders for history tests: readings stamped at chosen offsets from a fixed instant, so
// nothing depends on the wall clock.
namespace historyfixtures {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

inline const Timestamp origin{std::chrono::sys_days{std::chrono::year{2026} / 12 / 14}};

inline Timestamp at(microseconds offset)
{
    return origin + offset;
}

inline MatReading readingAt(Timestamp timestamp, QList<int> pressures = QList<int>(64, 100),
                            QList<double> temperatures = QList<double>(6, 36.0),
                            QList<bool> valid = QList<bool>(6, true))
{
    return MatReading(std::move(pressures), std::move(temperatures), std::move(valid), timestamp,
                      false);
}

// Records one reading per second from `first` (inclusive) for `count` seconds, each built by
// `make(secondIndex, timestamp)`.
template<typename Make>
void recordEverySecond(SensorHistoryService &service, seconds first, int count, Make make)
{
    for (int i = 0; i < count; ++i) {
        const Timestamp t = at(first + seconds(i));
        service.record(make(i, t));
    }
}

} // namespace historyfixtures
