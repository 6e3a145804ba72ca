#pragma once

#include "models/enums.h"
#include "models/timestamp.h"

#include <QList>
#include <array>
#include <optional>

class SensorHistoryService;
class PressureHistoryEntry;
class TemperatureHistoryEntry;

// One point of a trend line: the time in seconds since the epoch (fractions kept) and a value.
// A NaN value is a gap: the line stops there and starts again at the next point.
struct TrendPoint
{
    double seconds;
    double value;
    bool operator==(const TrendPoint &) const = default;
};
using TrendPoints = QList<TrendPoint>;

// The lines the trend charts draw: peak and mean pressure, the left share of the load in %, and
// the five clinical temperatures in °C. Any source can fill it (the live history, a recorded
// session); the charts do not care where the points come from.
struct TrendSeriesSet
{
    static constexpr int temperatureSeriesCount = 5;

    TrendPoints peakPressure;
    TrendPoints meanPressure;
    TrendPoints leftSharePercent;
    std::array<TrendPoints, temperatureSeriesCount> temperatures;
    // The span the charts show, in seconds since the epoch; none for an empty set.
    std::optional<std::pair<double, double>> range;
};

// Samples further apart than this are not joined by a line: a gap in the data stays visible.
inline constexpr double trendGapSeconds = 5.0;

double trendSeconds(Timestamp timestamp);

// Points of one history entry, in the units above. The left share is NaN without any load, a
// temperature NaN when its sensor has no usable sample.
double leftSharePercent(const PressureHistoryEntry &entry);
double trendTemperature(const TemperatureHistoryEntry &entry, int sensorIndex);

// The history's lines over a window that ends at the newest stored reading, as the summary's
// window does; the range is the full window even while the history is shorter.
TrendSeriesSet historyTrendSeries(const SensorHistoryService &history, HistoryWindow window);
