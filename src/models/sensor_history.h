#pragma once

#include "models/enums.h"
#include "models/timestamp.h"

#include <QList>
#include <QtGlobal>
#include <array>
#include <optional>

// One stored pressure sample of the history. The cell values are a private copy taken when the
// entry is built, so later changes to the caller's lists never reach the history. Pressure cells
// normally hold 64 values of 0..4095; those are packed into 16-bit slots so that a full 30-minute
// history stays small. Lists of any other shape are kept verbatim in a separate copy.
class PressureHistoryEntry final
{
public:
    static constexpr int compactCellCapacity = 64;

    PressureHistoryEntry(Timestamp timestamp, const QList<int> &pressureValues, int maxPressure,
                         double averagePressure);

    Timestamp timestamp() const { return m_timestamp; }
    int maxPressure() const { return m_maxPressure; }
    double averagePressure() const { return m_averagePressure; }

    // The stored cell values, row-major, as a new list the caller may keep.
    QList<int> pressureValues() const;
    qsizetype pressureValueCount() const
    {
        return isCompact() ? m_compactCount : m_unpacked.size();
    }
    // Cell `index`; the index must lie below pressureValueCount().
    int pressureValue(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < pressureValueCount());
        return isCompact() ? m_cells[static_cast<std::size_t>(index)] : m_unpacked.at(index);
    }

    // The packed cells when every value fitted into 16 bits (the usual case); empty otherwise.
    // The summary reads the cells through this contiguous block.
    const quint16 *compactCells() const { return isCompact() ? m_cells.data() : nullptr; }
    bool isCompact() const { return m_compactCount >= 0; }

private:
    Timestamp m_timestamp;
    double m_averagePressure;
    int m_maxPressure;
    // Number of packed values, or -1 when the values live in m_unpacked.
    qint16 m_compactCount = -1;
    std::array<quint16, compactCellCapacity> m_cells{};
    QList<int> m_unpacked;
};

// One stored temperature sample: the six NTC temperatures and their validity flags, copied when
// the entry is built. Six sensors fit inline; other shapes are kept verbatim in separate copies.
class TemperatureHistoryEntry final
{
public:
    static constexpr int compactSensorCapacity = 6;

    TemperatureHistoryEntry(Timestamp timestamp, const QList<double> &temperatureValues,
                            const QList<bool> &temperatureValidity);

    Timestamp timestamp() const { return m_timestamp; }

    QList<double> temperatureValues() const;
    QList<bool> temperatureValidity() const;
    qsizetype temperatureValueCount() const
    {
        return m_valueCount >= 0 ? m_valueCount : m_unpackedValues.size();
    }
    qsizetype temperatureValidityCount() const
    {
        return m_validityCount >= 0 ? m_validityCount : m_unpackedValidity.size();
    }
    // Element `index`; the index must lie below the matching count.
    double temperatureValue(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < temperatureValueCount());
        return m_valueCount >= 0 ? m_values[static_cast<std::size_t>(index)]
                                 : m_unpackedValues.at(index);
    }
    bool temperatureValid(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < temperatureValidityCount());
        return m_validityCount >= 0 ? ((m_validityBits >> index) & 1u) != 0
                                    : m_unpackedValidity.at(index);
    }

    // True when sensor `index` has a usable sample here: both lists reach it and its flag is set.
    bool hasValidSample(int index) const
    {
        if (index >= 0 && index < compactSensorCapacity)
            return ((m_validSampleMask >> index) & 1u) != 0;
        return index >= 0 && index < temperatureValueCount() && index < temperatureValidityCount()
               && temperatureValid(index);
    }

    // Bit i set when sensor i (0..5) has a usable sample; with sampleValue(), the summary reads
    // the six sensors without re-checking list lengths.
    quint8 validSampleMask() const { return m_validSampleMask; }
    // Temperature of sensor `index` (0..5) whose bit is set in validSampleMask().
    double sampleValue(int index) const
    {
        Q_ASSERT(index >= 0 && index < compactSensorCapacity
                 && ((m_validSampleMask >> index) & 1u));
        return m_values[static_cast<std::size_t>(index)];
    }

private:
    Timestamp m_timestamp;
    // The first six temperatures, always; the whole list lives in m_unpackedValues when longer.
    std::array<double, compactSensorCapacity> m_values{};
    // Counts of the inline lists, or -1 when that list lives in its unpacked copy.
    qint8 m_valueCount = -1;
    qint8 m_validityCount = -1;
    quint8 m_validityBits = 0;
    quint8 m_validSampleMask = 0;
    QList<double> m_unpackedValues;
    QList<bool> m_unpackedValidity;
};

// The trend of one NTC sensor over a history window.
class NtcTrend final
{
public:
    NtcTrend(int sensorIndex, TemperatureTrendStatus status,
             std::optional<double> latestTemperature = std::nullopt,
             std::optional<double> temperatureChange = std::nullopt);

    int sensorIndex() const { return m_sensorIndex; }
    TemperatureTrendStatus status() const { return m_status; }
    // Newest valid temperature in the window, in degrees Celsius.
    std::optional<double> latestTemperature() const { return m_latestTemperature; }
    // Newest minus oldest valid temperature in the window; set only with two or more samples.
    std::optional<double> temperatureChange() const { return m_temperatureChange; }

    bool operator==(const NtcTrend &) const = default;

private:
    int m_sensorIndex;
    TemperatureTrendStatus m_status;
    std::optional<double> m_latestTemperature;
    std::optional<double> m_temperatureChange;
};

// What the history says about one window: sample counts, coverage, pressure figures and one trend
// per NTC sensor. Built on demand by SensorHistoryService::summarize and never stored.
class SensorHistorySummary final
{
public:
    SensorHistorySummary(int pressureSampleCount, int temperatureSampleCount, bool isWindowComplete,
                         int maxPressure, double averagePressure, double sustainedLoadPercent,
                         std::optional<int> persistentZoneIndex, QList<NtcTrend> ntcTrends);

    // The summary of an empty history: no samples, nothing loaded, six trends without data.
    static SensorHistorySummary empty();

    int pressureSampleCount() const { return m_pressureSampleCount; }
    int temperatureSampleCount() const { return m_temperatureSampleCount; }
    bool isWindowComplete() const { return m_isWindowComplete; }
    int maxPressure() const { return m_maxPressure; }
    double averagePressure() const { return m_averagePressure; }
    // Share of the window's samples in which the most persistent cell was loaded, 0..100.
    double sustainedLoadPercent() const { return m_sustainedLoadPercent; }
    // Row-major cell index 0..63 of the most persistent cell; none when no cell was ever loaded.
    std::optional<int> persistentZoneIndex() const { return m_persistentZoneIndex; }
    // Exactly six trends, sensor 0 to 5 in order.
    const QList<NtcTrend> &ntcTrends() const { return m_ntcTrends; }

    bool operator==(const SensorHistorySummary &) const = default;

private:
    int m_pressureSampleCount;
    int m_temperatureSampleCount;
    bool m_isWindowComplete;
    int m_maxPressure;
    double m_averagePressure;
    double m_sustainedLoadPercent;
    std::optional<int> m_persistentZoneIndex;
    QList<NtcTrend> m_ntcTrends;
};
