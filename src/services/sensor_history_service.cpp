#include "services/sensor_history_service.h"

#include "models/mat_reading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr int examinedCellCount = 64;
constexpr int ntcSensorCount = 6;

constexpr double rapidChange = 1.5;
constexpr double slowChange = 0.4;
constexpr double elevatedAverage = 37.5;
constexpr double lowAverage = 25.0;
constexpr int samplesNeededForTrend = 2;

struct PressureMetrics
{
    int maxPressure = 0;
    double averagePressure = 0.0;
    double sustainedLoadPercent = 0.0;
    std::optional<int> persistentZoneIndex;
};

using CellCounts = std::array<int, examinedCellCount>;
using CellSums = std::array<qint64, examinedCellCount>;
// Packed cells are at most 65535 and a window at most 1801 entries, so their sums fit 32 bits;
// the narrower type lets the compiler vectorise the usual 64-cell sample.
using PackedCellSums = std::array<int, examinedCellCount>;

struct CellTotals
{
    CellCounts loaded{};
    PackedCellSums packedSums{};
    CellSums wideSums{};

    qint64 sum(int cell) const { return packedSums[cell] + wideSums[cell]; }
};

void accumulateFullPacked(const quint16 *cells, CellTotals &totals)
{
    for (int j = 0; j < examinedCellCount; ++j) {
        const int value = cells[j];
        totals.packedSums[j] += value;
        totals.loaded[j] += value >= SensorHistoryService::sustainedLoadThreshold ? 1 : 0;
    }
}

void accumulateEntry(const PressureHistoryEntry &entry, CellTotals &totals)
{
    const qsizetype count = std::min<qsizetype>(examinedCellCount, entry.pressureValueCount());
    if (const quint16 *cells = entry.compactCells()) {
        if (count == examinedCellCount) {
            accumulateFullPacked(cells, totals);
            return;
        }
        for (qsizetype j = 0; j < count; ++j) {
            totals.packedSums[j] += cells[j];
            if (cells[j] >= SensorHistoryService::sustainedLoadThreshold)
                ++totals.loaded[j];
        }
        return;
    }
    // Lists of unusual shape or range, kept verbatim: any int, so sum wide.
    const QList<int> values = entry.pressureValues();
    for (qsizetype j = 0; j < count; ++j) {
        const int value = values.at(j);
        totals.wideSums[j] += value;
        if (value >= SensorHistoryService::sustainedLoadThreshold)
            ++totals.loaded[j];
    }
}

// Pressure figures of the window's entries, positions `first` to the end of `history`.
PressureMetrics pressureMetrics(const HistoryRing<PressureHistoryEntry> &history, qsizetype first)
{
    const qsizetype sampleCount = history.size() - first;
    if (sampleCount <= 0)
        return {};

    CellTotals totals;
    int runningMax = 0;
    double sumOfAverages = 0.0;
    for (qsizetype i = first; i < history.size(); ++i) {
        const PressureHistoryEntry &entry = history[i];
        runningMax = std::max(runningMax, entry.maxPressure());
        sumOfAverages += entry.averagePressure();
        accumulateEntry(entry, totals);
    }

    // Most persistent cell: most samples loaded, then the larger sum of raw values; on a full tie
    // the lower index stays.
    const CellCounts &loaded = totals.loaded;
    int best = 0;
    for (int j = 1; j < examinedCellCount; ++j) {
        if (loaded[j] > loaded[best]
            || (loaded[j] == loaded[best] && totals.sum(j) > totals.sum(best))) {
            best = j;
        }
    }

    PressureMetrics metrics;
    metrics.maxPressure = runningMax;
    metrics.averagePressure = sumOfAverages / static_cast<double>(sampleCount);
    metrics.sustainedLoadPercent
            = static_cast<double>(loaded[best]) / static_cast<double>(sampleCount) * 100.0;
    if (loaded[best] > 0)
        metrics.persistentZoneIndex = best;
    return metrics;
}

std::optional<Timestamp> oldestTimestamp(const HistoryRing<PressureHistoryEntry> &pressures,
                                         qsizetype firstPressure,
                                         const HistoryRing<TemperatureHistoryEntry> &temperatures,
                                         qsizetype firstTemperature)
{
    std::optional<Timestamp> oldest;
    if (firstPressure < pressures.size())
        oldest = pressures[firstPressure].timestamp();
    if (firstTemperature >= temperatures.size())
        return oldest;
    const Timestamp temperatureOldest = temperatures[firstTemperature].timestamp();
    if (!oldest || temperatureOldest < *oldest)
        return temperatureOldest;
    return oldest;
}

TemperatureTrendStatus classifyTrend(double change, double average)
{
    // NaN fails every comparison, so a NaN change or average simply skips its rows.
    if (change <= -rapidChange)
        return TemperatureTrendStatus::rapidDrop;
    if (change >= rapidChange)
        return TemperatureTrendStatus::rapidRise;
    if (average >= elevatedAverage)
        return TemperatureTrendStatus::elevated;
    if (average <= lowAverage)
        return TemperatureTrendStatus::low;
    if (change >= slowChange)
        return TemperatureTrendStatus::rising;
    if (change <= -slowChange)
        return TemperatureTrendStatus::dropping;
    return TemperatureTrendStatus::stable;
}

// The valid samples of one sensor in the window, oldest first, folded as they are read.
struct SensorSamples
{
    int count = 0;
    double first = 0.0;
    double latest = 0.0;
    double sum = 0.0;

    void add(double value)
    {
        if (count == 0)
            first = value;
        latest = value;
        sum += value;
        ++count;
    }
};

NtcTrend temperatureTrend(int sensor, const SensorSamples &samples)
{
    if (samples.count == 0)
        return NtcTrend(sensor, TemperatureTrendStatus::insufficientData);
    if (samples.count < samplesNeededForTrend)
        return NtcTrend(sensor, TemperatureTrendStatus::insufficientData, samples.latest);

    const double change = samples.latest - samples.first;
    // The ambient reference measures the room, not skin: only its change is told, never the
    // clinical "elevated" or "low" (a NaN average skips those rows).
    const double average = sensor == MatReading::ambientNtcIndex
                               ? std::numeric_limits<double>::quiet_NaN()
                               : samples.sum / samples.count;
    return NtcTrend(sensor, classifyTrend(change, average), samples.latest, change);
}

// One trend per sensor, 0 to 5, from the window's temperature entries (positions `first` to the
// end). A single pass feeds all six sensors; each sensor still sees its samples in order.
QList<NtcTrend> temperatureTrends(const HistoryRing<TemperatureHistoryEntry> &history,
                                  qsizetype first)
{
    std::array<SensorSamples, ntcSensorCount> samples{};
    for (qsizetype i = first; i < history.size(); ++i) {
        const TemperatureHistoryEntry &entry = history[i];
        const unsigned mask = entry.validSampleMask();
        for (int sensor = 0; sensor < ntcSensorCount; ++sensor) {
            if ((mask >> sensor) & 1u)
                samples[sensor].add(entry.sampleValue(sensor));
        }
    }
    QList<NtcTrend> trends;
    trends.reserve(ntcSensorCount);
    for (int sensor = 0; sensor < ntcSensorCount; ++sensor)
        trends.append(temperatureTrend(sensor, samples[sensor]));
    return trends;
}

// Position of the first entry stamped at or after `cutOff`; timestamps increase along the list.
template<typename Entry>
qsizetype firstInWindow(const HistoryRing<Entry> &history, Timestamp cutOff)
{
    const auto it = std::partition_point(history.begin(), history.end(), [cutOff](const Entry &e) {
        return e.timestamp() < cutOff;
    });
    return it - history.begin();
}

// Coverage a window needs to count as complete, in whole milliseconds.
std::chrono::milliseconds requiredSpan(HistoryWindow window)
{
    const auto durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(duration(window)));
    const double span = static_cast<double>(durationMs.count())
                        * SensorHistoryService::completeWindowFraction;
    return std::chrono::milliseconds(std::llround(span));
}

} // namespace

SensorHistoryService::SensorHistoryService() = default;

bool SensorHistoryService::record(const MatReading &reading)
{
    const Timestamp t = reading.timestamp();
    if (m_lastRecordedAt && t - *m_lastRecordedAt < minimumInterval)
        return false;

    m_lastRecordedAt = t;
    m_pressureHistory.append(PressureHistoryEntry(t, reading.pressures(), reading.maxPressure(),
                                                  reading.averagePressure()));
    m_temperatureHistory.append(
            TemperatureHistoryEntry(t, reading.temperatures(), reading.ntcValid()));
    prune(t);
    return true;
}

void SensorHistoryService::prune(Timestamp newest)
{
    // Accepted timestamps increase strictly, so the entries older than the cut-off are always a
    // run at the front of each list.
    const Timestamp cutOff = newest - retention;
    m_pressureHistory.removeFirst(firstInWindow(m_pressureHistory, cutOff));
    m_temperatureHistory.removeFirst(firstInWindow(m_temperatureHistory, cutOff));

    if (m_pressureHistory.size() > maxEntries)
        m_pressureHistory.removeFirst(m_pressureHistory.size() - maxEntries);
    if (m_temperatureHistory.size() > maxEntries)
        m_temperatureHistory.removeFirst(m_temperatureHistory.size() - maxEntries);
}

std::optional<Timestamp> SensorHistoryService::latestTimestamp() const
{
    if (!m_pressureHistory.isEmpty())
        return m_pressureHistory.last().timestamp();
    if (!m_temperatureHistory.isEmpty())
        return m_temperatureHistory.last().timestamp();
    return std::nullopt;
}

SensorHistorySummary SensorHistoryService::summarize(HistoryWindow window) const
{
    // An empty history summarises to the empty summary whatever the clock says, so no clock is
    // consulted.
    const std::optional<Timestamp> latest = latestTimestamp();
    if (!latest)
        return SensorHistorySummary::empty();

    const Timestamp reference = *latest;
    const Timestamp cutOff = reference - std::chrono::microseconds(duration(window));
    const qsizetype firstPressure = firstInWindow(m_pressureHistory, cutOff);
    const qsizetype firstTemperature = firstInWindow(m_temperatureHistory, cutOff);
    const qsizetype pressureCount = m_pressureHistory.size() - firstPressure;
    const qsizetype temperatureCount = m_temperatureHistory.size() - firstTemperature;
    if (pressureCount == 0 && temperatureCount == 0)
        return SensorHistorySummary::empty();

    const PressureMetrics metrics = pressureMetrics(m_pressureHistory, firstPressure);
    const std::optional<Timestamp> oldest = oldestTimestamp(m_pressureHistory, firstPressure,
                                                            m_temperatureHistory, firstTemperature);
    const bool isWindowComplete = oldest && reference - *oldest >= requiredSpan(window);

    return SensorHistorySummary(static_cast<int>(pressureCount), static_cast<int>(temperatureCount),
                                isWindowComplete, metrics.maxPressure, metrics.averagePressure,
                                metrics.sustainedLoadPercent, metrics.persistentZoneIndex,
                                temperatureTrends(m_temperatureHistory, firstTemperature));
}
