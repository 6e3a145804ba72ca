#pragma once

#include "core/enums.h"

#include <QColor>
#include <QString>

// The one colour scale for pressure values: deep blue at 0 through cyan, green and yellow to red
// at 4095, interpolated channel by channel. Values outside 0..4095 take the colour of the nearer
// end, so the result is always opaque.
QColor pressureColor(int value);

// Colour of a risk level: green, orange or red.
QColor riskColor(RiskLevel level);

// How a temperature reads on screen. These display bands are not the alert threshold: a clinical
// sensor counts as an alert from 37.5 degrees on, while the display turns orange from 37.2.
enum class TemperatureGrade {
    noReading, // the sensor is not valid
    normal, // below 37.2
    elevated, // 37.2 up to and including 37.8
    high, // above 37.8
};

TemperatureGrade temperatureGrade(double celsius, bool isValid);
QColor temperatureGradeColor(TemperatureGrade grade);
// Ligature name of the rounded material icon that marks the grade on a temperature card.
QString temperatureGradeIcon(TemperatureGrade grade);

// Shorthand for temperatureGradeColor(temperatureGrade(celsius, isValid)).
QColor temperatureColor(double celsius, bool isValid);
