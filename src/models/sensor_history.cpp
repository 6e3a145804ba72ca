/*
 * Builds the stored samples of the history and gives their contents back as lists. Each
 * constructor decides once whether a list fits the inline storage and marks the other case by
 * leaving its count at -1; the readers follow that count to the right copy. A temperature sample
 * also works out in advance which sensors are usable, so later reads need no length checks. The
 * trend and summary types only hold results computed elsewhere.
 */
#include "models/sensor_history.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// An empty list passes, since all_of is true on an empty range, and is stored as compact with
// count 0. One negative value, or one above 65535, sends the whole list to the unpacked copy.
bool fitsCompactCells(const QList<int> &values)
{
    if (values.size() > PressureHistoryEntry::compactCellCapacity)
        return false;
    return std::all_of(values.cbegin(), values.cend(), [](int value) {
        return value >= 0 && value <= std::numeric_limits<quint16>::max();
    });
}

// Copies element by element so the entry never shares (or keeps alive) the caller's buffer.
template<typename T>
QList<T> detachedCopy(const QList<T> &values)
{
    // Copying a QList directly would only share its buffer until one side writes; building from
    // the iterator range allocates a new one at once.
    return QList<T>(values.cbegin(), values.cend());
}

constexpr int sensorCount = 6;

} // namespace

PressureHistoryEntry::PressureHistoryEntry(Timestamp timestamp, const QList<int> &pressureValues,
                                           int maxPressure, double averagePressure)
    : m_timestamp(timestamp)
    , m_averagePressure(averagePressure)
    , m_maxPressure(maxPressure)
{
    if (fitsCompactCells(pressureValues)) {
        // Setting the count is what makes isCompact() true. The check above limits it to 64, so it
        // fits the qint16 and the transform stays inside m_cells.
        m_compactCount = static_cast<qint16>(pressureValues.size());
        std::transform(pressureValues.cbegin(), pressureValues.cend(), m_cells.begin(),
                       [](int value) { return static_cast<quint16>(value); });
    } else {
        m_unpacked = detachedCopy(pressureValues);
    }
}

QList<int> PressureHistoryEntry::pressureValues() const
{
    if (!isCompact())
        return m_unpacked;
    // Only the first m_compactCount slots are real cells; the rest are zero filler that must not
    // reach the caller.
    return QList<int>(m_cells.cbegin(), m_cells.cbegin() + m_compactCount);
}

TemperatureHistoryEntry::TemperatureHistoryEntry(Timestamp timestamp,
                                                 const QList<double> &temperatureValues,
                                                 const QList<bool> &temperatureValidity)
    : m_timestamp(timestamp)
{
    // The first six values are copied inline even when the list is longer, because sampleValue()
    // reads m_values without looking at the count.
    const qsizetype inlineCount
            = std::min<qsizetype>(temperatureValues.size(), compactSensorCapacity);
    std::copy(temperatureValues.cbegin(), temperatureValues.cbegin() + inlineCount,
              m_values.begin());
    // Values and flags choose their storage separately, so one list may be inline while the other
    // is unpacked.
    if (temperatureValues.size() <= compactSensorCapacity)
        m_valueCount = static_cast<qint8>(temperatureValues.size());
    else
        m_unpackedValues = detachedCopy(temperatureValues);
    if (temperatureValidity.size() <= compactSensorCapacity) {
        m_validityCount = static_cast<qint8>(temperatureValidity.size());
        for (qsizetype i = 0; i < temperatureValidity.size(); ++i) {
            // Flag i becomes bit i: true, false, true, true gives 1 + 4 + 8 = 13.
            if (temperatureValidity.at(i))
                m_validityBits |= static_cast<quint8>(1u << i);
        }
    } else {
        m_unpackedValidity = detachedCopy(temperatureValidity);
    }
    // The mask needs both a temperature and a set flag. With three temperatures and the flags
    // true, false, true, true it is 1 + 4 = 5: sensor 3 is flagged but has no value. The length
    // tests come first so that at(i) stays in range.
    for (int i = 0; i < compactSensorCapacity; ++i) {
        if (i < temperatureValues.size() && i < temperatureValidity.size()
            && temperatureValidity.at(i)) {
            m_validSampleMask |= static_cast<quint8>(1u << i);
        }
    }
}

QList<double> TemperatureHistoryEntry::temperatureValues() const
{
    if (m_valueCount < 0)
        return m_unpackedValues;
    return QList<double>(m_values.cbegin(), m_values.cbegin() + m_valueCount);
}

QList<bool> TemperatureHistoryEntry::temperatureValidity() const
{
    if (m_validityCount < 0)
        return m_unpackedValidity;
    // The flags exist only as bits here, so the list is rebuilt through temperatureValid() up to
    // the stored count.
    QList<bool> flags;
    flags.reserve(m_validityCount);
    for (int i = 0; i < m_validityCount; ++i)
        flags.append(temperatureValid(i));
    return flags;
}

NtcTrend::NtcTrend(int sensorIndex, TemperatureTrendStatus status,
                   std::optional<double> latestTemperature, std::optional<double> temperatureChange)
    : m_sensorIndex(sensorIndex)
    , m_status(status)
    , m_latestTemperature(latestTemperature)
    , m_temperatureChange(temperatureChange)
{}

// The arguments are stored as given; the caller supplies the six trends in sensor order.
SensorHistorySummary::SensorHistorySummary(int pressureSampleCount, int temperatureSampleCount,
                                           bool isWindowComplete, int maxPressure,
                                           double averagePressure, double sustainedLoadPercent,
                                           std::optional<int> persistentZoneIndex,
                                           QList<NtcTrend> ntcTrends)
    : m_pressureSampleCount(pressureSampleCount)
    , m_temperatureSampleCount(temperatureSampleCount)
    , m_isWindowComplete(isWindowComplete)
    , m_maxPressure(maxPressure)
    , m_averagePressure(averagePressure)
    , m_sustainedLoadPercent(sustainedLoadPercent)
    , m_persistentZoneIndex(persistentZoneIndex)
    , m_ntcTrends(std::move(ntcTrends))
{}

SensorHistorySummary SensorHistorySummary::empty()
{
    QList<NtcTrend> trends;
    trends.reserve(sensorCount);
    // Each trend carries its own index, so a reader finds all six sensors even before the first
    // sample.
    for (int i = 0; i < sensorCount; ++i)
        trends.append(NtcTrend(i, TemperatureTrendStatus::insufficientData));
    return SensorHistorySummary(0, 0, false, 0, 0.0, 0.0, std::nullopt, trends);
}
