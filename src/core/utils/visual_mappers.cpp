/*
 * Maps pressures, risk levels and temperatures to colours and icon names. Pressure is blended
 * continuously between fixed stops, while a temperature is first sorted into a grade, so that a
 * colour and an icon taken from the same grade agree at the limits. The functions keep no state,
 * and each switch is followed by a fallback for a value outside its enumeration.
 */
#include "core/utils/visual_mappers.h"

#include <QtGlobal>
#include <array>
#include <cmath>

namespace {

using namespace AccentColours;

constexpr int pressureScaleMax = 4095;
// Five stops bound four equal segments; the index limit and the segment width in pressureColor()
// depend on that count.
constexpr std::array<QRgb, 5> pressureStops = {deepBlue, cyan, green, yellow, red};

// Display bands of a valid temperature, in degrees Celsius.
constexpr double elevatedFrom = 37.2; // inclusive
constexpr double highAbove = 37.8; // exclusive

int mixChannel(int from, int to, double t)
{
    // Also runs downwards: from 11 to 0 at t = 0.5 gives 5.5, rounded to 6.
    return static_cast<int>(std::round(from + (to - from) * t));
}

QRgb mix(QRgb from, QRgb to, double t)
{
    return qRgba(mixChannel(qRed(from), qRed(to), t), mixChannel(qGreen(from), qGreen(to), t),
                 mixChannel(qBlue(from), qBlue(to), t), mixChannel(qAlpha(from), qAlpha(to), t));
}

} // namespace

QColor pressureColor(int value)
{
    const double x = static_cast<double>(qBound(0, value, pressureScaleMax)) / pressureScaleMax;
    // Each segment covers a quarter of the scale; a value exactly on a stop belongs to the lower
    // segment with t = 1, which is the same colour as the upper segment's start.
    constexpr double segment = 0.25;
    int index = 0;
    // The limit of 3 keeps index + 1 inside the stops. For 2000, x is about 0.488, so index is 1
    // and t about 0.95: nearly green.
    while (index < 3 && x > segment * (index + 1))
        ++index;
    const double t = (x - segment * index) / segment;
    return QColor::fromRgba(mix(pressureStops[index], pressureStops[index + 1], t));
}

QColor riskColor(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low:
        return QColor::fromRgba(green);
    case RiskLevel::medium:
        return QColor::fromRgba(orange);
    case RiskLevel::high:
        return QColor::fromRgba(red);
    }
    return QColor::fromRgba(orange);
}

TemperatureGrade temperatureGrade(double celsius, bool isValid)
{
    // Comes first, so the number of an invalid sensor is never looked at.
    if (!isValid)
        return TemperatureGrade::noReading;
    // Tested from the top down, so the next test needs no upper limit: 37.8 itself falls through
    // to elevated.
    if (celsius > highAbove)
        return TemperatureGrade::high;
    if (celsius >= elevatedFrom)
        return TemperatureGrade::elevated;
    return TemperatureGrade::normal;
}

QColor temperatureGradeColor(TemperatureGrade grade)
{
    switch (grade) {
    case TemperatureGrade::noReading:
        return QColor::fromRgba(grey);
    case TemperatureGrade::normal:
        return QColor::fromRgba(green);
    case TemperatureGrade::elevated:
        return QColor::fromRgba(orange);
    case TemperatureGrade::high:
        return QColor::fromRgba(red);
    }
    return QColor::fromRgba(grey);
}

QString temperatureGradeIcon(TemperatureGrade grade)
{
    switch (grade) {
    case TemperatureGrade::noReading:
        return QStringLiteral("sensors_off");
    case TemperatureGrade::normal:
        return QStringLiteral("check");
    case TemperatureGrade::elevated:
        return QStringLiteral("thermostat");
    case TemperatureGrade::high:
        return QStringLiteral("priority_high");
    }
    return QStringLiteral("sensors_off");
}

QColor temperatureColor(double celsius, bool isValid)
{
    return temperatureGradeColor(temperatureGrade(celsius, isValid));
}

PrintPalette printPalette()
{
    // Values are assigned by position, so their order must follow the members of PrintPalette.
    // QColor::fromRgb() ignores the alpha byte and gives opaque colours.
    return PrintPalette{
        QColor::fromRgb(0xFF1F2937),
        QColor::fromRgb(0xFF5B6778),
        QColor::fromRgb(0xFFD5DBE3),
        QColor::fromRgb(0xFFC62828),
        QColor::fromRgb(0xFF1565C0),
        {QColor::fromRgb(0xFFD32F2F), QColor::fromRgb(0xFFF57C00), QColor::fromRgb(0xFF388E3C),
         QColor::fromRgb(0xFF1976D2), QColor::fromRgb(0xFF7B1FA2), QColor::fromRgb(0xFF616161)},
    };
}
