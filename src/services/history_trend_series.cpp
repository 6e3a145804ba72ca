/*
 * Turns the stored sensor history into the lines of the trend charts. historyTrendSeries places a
 * window that ends at the newest reading, finds the first entry inside it by binary search and
 * walks on from there, adding a point per entry to each line. Values pass through appendPoint,
 * which breaks a line across long pauses; an unusable temperature or a share without load becomes
 * a NaN point.
 */
#include "services/history_trend_series.h"

#include "models/sensor_history.h"
#include "services/sensor_history_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN compares unequal even to itself, so a gap has to be found with std::isnan; two gap points
// are not equal under TrendPoint's operator== either.
constexpr double gap = std::numeric_limits<double>::quiet_NaN();

// Appends a point, first breaking the line when the previous sample is too far back.
void appendPoint(TrendPoints &points, double seconds, double value)
{
    // The break goes halfway: samples at 10 s and 20 s get a NaN point at 15 s, while samples
    // exactly 5 s apart stay joined. After a NaN point the line is broken already, so no second
    // one is added.
    if (!points.isEmpty() && seconds - points.last().seconds > trendGapSeconds
        && !std::isnan(points.last().value))
        points.append({(points.last().seconds + seconds) / 2, gap});
    points.append({seconds, value});
}

// Binary search, so the entries must be in time order. An entry exactly at the cut-off is
// included; with none left the result is the history's size and the callers' loops run zero times.
template<typename Entry>
qsizetype firstAtOrAfter(const HistoryRing<Entry> &history, Timestamp cutOff)
{
    const auto it = std::partition_point(history.begin(), history.end(),
                                         [cutOff](const Entry &e) { return e.timestamp() < cutOff; });
    return it - history.begin();
}

} // namespace

double trendSeconds(Timestamp timestamp)
{
    return std::chrono::duration<double>(timestamp.time_since_epoch()).count();
}

double leftSharePercent(const PressureHistoryEntry &entry)
{
    // The same halves and rules as the live balance: columns 0-3 left, first 64 cells only.
    double left = 0;
    double total = 0;
    const qsizetype count = std::min<qsizetype>(entry.pressureValueCount(), 64);
    for (qsizetype i = 0; i < count; ++i) {
        // Negative cells count as zero, which keeps the share between 0 and 100.
        const double value = std::max(0, entry.pressureValue(i));
        total += value;
        // The remainder is the column in a row of eight: cell 11 is column 3 and left, cell 12 is
        // column 4 and right.
        if (i % 8 <= 3)
            left += value;
    }
    return total > 0 ? left / total * 100.0 : gap;
}

double trendTemperature(const TemperatureHistoryEntry &entry, int sensorIndex)
{
    if (!entry.hasValidSample(sensorIndex))
        return gap;
    const double value = entry.temperatureValue(sensorIndex);
    return std::isfinite(value) ? value : gap;
}

TrendSeriesSet historyTrendSeries(const SensorHistoryService &history, HistoryWindow window)
{
    TrendSeriesSet set;
    const std::optional<Timestamp> newest = history.lastRecordedAt();
    if (!newest)
        return set;
    const Timestamp cutOff = *newest - std::chrono::microseconds(duration(window));
    set.range = std::make_pair(trendSeconds(cutOff), trendSeconds(*newest));

    const auto &pressures = history.pressureHistory();
    const qsizetype firstPressure = firstAtOrAfter(pressures, cutOff);
    const qsizetype pressureCount = pressures.size() - firstPressure;
    set.peakPressure.reserve(pressureCount);
    set.meanPressure.reserve(pressureCount);
    set.leftSharePercent.reserve(pressureCount);
    for (qsizetype i = firstPressure; i < pressures.size(); ++i) {
        const PressureHistoryEntry &entry = pressures[i];
        const double seconds = trendSeconds(entry.timestamp());
        appendPoint(set.peakPressure, seconds, entry.maxPressure());
        appendPoint(set.meanPressure, seconds, entry.averagePressure());
        appendPoint(set.leftSharePercent, seconds, leftSharePercent(entry));
    }

    const auto &temperatures = history.temperatureHistory();
    const qsizetype firstTemperature = firstAtOrAfter(temperatures, cutOff);
    for (int sensor = 0; sensor < TrendSeriesSet::temperatureSeriesCount; ++sensor) {
        TrendPoints &points = set.temperatures[static_cast<std::size_t>(sensor)];
        // Room for one point per entry; breaks added by appendPoint can still make the list grow.
        points.reserve(temperatures.size() - firstTemperature);
        for (qsizetype i = firstTemperature; i < temperatures.size(); ++i) {
            const TemperatureHistoryEntry &entry = temperatures[i];
            appendPoint(points, trendSeconds(entry.timestamp()), trendTemperature(entry, sensor));
        }
    }
    return set;
}
