/*
 * Turns trend numbers and statuses into the text, colour and icon shown for them; no state is kept
 * between calls. The two status functions group the same enum differently, so statuses that share
 * a colour still differ by icon: elevated and rapidRise are both orange, but one gets "thermostat"
 * and the other "trending_up".
 */
#include "views/widgets/trend_figures.h"

#include "core/utils/formatters.h"

#include <cmath>

QString formatTemperatureChange(double change)
{
    // The same one-decimal rounding as every temperature on screen, without the unit.
    QString number = formatTemperature(change);
    const QString unit = QStringLiteral(" °C");
    if (number.endsWith(unit))
        number.chop(unit.size());
    // The sign comes from the unrounded change, so 0.04 gives "+0.0" and -0.04 gives "-0.0".
    return change >= 0 ? QStringLiteral("+") + number : number;
}

QString formatWholeNumber(double value)
{
    // llround has no defined result for NaN or infinity, so these must leave first.
    if (!std::isfinite(value))
        return QStringLiteral("--");
    return QString::number(static_cast<qint64>(std::llround(value)));
}

QColor trendStatusColor(TemperatureTrendStatus status, const Palette &palette)
{
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return palette.secondaryText;
    case TemperatureTrendStatus::stable:
        return palette.green;
    case TemperatureTrendStatus::elevated:
    case TemperatureTrendStatus::rapidRise:
        return palette.orange;
    case TemperatureTrendStatus::low:
    case TemperatureTrendStatus::rapidDrop:
        return palette.primary;
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::dropping:
        return palette.cyan;
    }
    // Reached only by a value outside the enumerators above, which then looks like
    // insufficientData.
    return palette.secondaryText;
}

QString trendStatusIcon(TemperatureTrendStatus status)
{
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return QStringLiteral("hourglass_empty");
    case TemperatureTrendStatus::stable:
        return QStringLiteral("trending_flat");
    case TemperatureTrendStatus::elevated:
        return QStringLiteral("thermostat");
    case TemperatureTrendStatus::low:
        return QStringLiteral("ac_unit");
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::rapidRise:
        return QStringLiteral("trending_up");
    case TemperatureTrendStatus::dropping:
    case TemperatureTrendStatus::rapidDrop:
        return QStringLiteral("trending_down");
    }
    return QStringLiteral("hourglass_empty");
}
