#pragma once

#include "core/enums.h"
#include "views/widgets/common/theme.h"

#include <QColor>
#include <QString>

// A temperature change as the trend tiles write it: "+" for zero or more (the number carries its
// own minus sign otherwise) and exactly one decimal, halves away from zero: "+0.0", "-0.0",
// "+1.3" for 1.25.
QString formatTemperatureChange(double change);

// A figure with no decimals, rounded to the nearest whole number with halves away from zero.
QString formatWholeNumber(double value);

// Colour and rounded material icon of a trend status.
QColor trendStatusColor(TemperatureTrendStatus status, const Palette &palette = Palette{});
QString trendStatusIcon(TemperatureTrendStatus status);
