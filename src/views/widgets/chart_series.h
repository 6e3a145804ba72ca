#pragma once

#include "services/history_trend_series.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// One line of a trend chart: its name in the legend and the hover text, its colour, its points
// (oldest first, NaN values are gaps) and how a value is written on hover.
struct ChartLine
{
    QString name;
    QColor color;
    TrendPoints points;
    std::function<QString(double)> format;
};

// The value axis of a chart: fixed bounds (pressures, shares) or fitted to the data with at
// least `minimumSpan` between the bounds (temperatures).
struct ChartValueAxis
{
    std::optional<std::pair<double, double>> fixed;
    double minimumSpan = 1.0;
    std::optional<double> reference; // a dashed line, e.g. the even split at 50 %
};

// Index of the point whose time is nearest to `seconds` within `maxDistance`, or -1.
qsizetype nearestTrendPoint(const TrendPoints &points, double seconds, double maxDistance);
