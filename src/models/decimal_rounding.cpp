#include "models/decimal_rounding.h"

#include "core/utils/formatters.h"

#include <QString>
#include <cmath>

double roundToOneDecimal(double value)
{
    if (!std::isfinite(value))
        return value;
    // The number is the formatted text up to the space before the unit. Going through the
    // formatter keeps a single rounding rule for what is stored and what is shown.
    const QString text = formatTemperature(value);
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    bool ok = false;
    const double rounded = QStringView(text).left(space).toDouble(&ok);
    return ok ? rounded : value;
}
