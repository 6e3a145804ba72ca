#pragma once

#include "core/enums.h"

#include <QColor>
#include <QString>

#include <array>

// The accents that carry a meaning on screen: the pressure scale's stops, the risk levels and the
// temperature grades. The theme's green, orange, red and cyan are these, in the day and the night
// palettes alike, so that a status colour means the same everywhere and at any hour.
namespace AccentColours {
inline constexpr QRgb deepBlue = 0xFF0B4EA2;
inline constexpr QRgb cyan = 0xFF00A6D6;
inline constexpr QRgb green = 0xFF1EC997;
inline constexpr QRgb yellow = 0xFFFFC857;
inline constexpr QRgb orange = 0xFFFF9500;
inline constexpr QRgb red = 0xFFFF3B30;
inline constexpr QRgb grey = 0xFF667085;
} // namespace AccentColours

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

// The colours of the printed shift report, on white paper. They are darker than the screen's
// accents, which are made to be seen on a lit screen: on paper, thin chart lines and small type
// need the contrast.
struct PrintPalette
{
    QColor ink;          // text, frames and axes
    QColor muted;        // notes, and what has no value
    QColor rule;         // the lines under headings and the charts' grid
    QColor alert;        // a figure past its alert threshold, and the threshold lines
    QColor pressureLine; // the peak pressure over time
    // One line per thermistor, NTC1 to NTC6 (the sixth is the ambient sensor).
    std::array<QColor, 6> sensorLines;
};
PrintPalette printPalette();
