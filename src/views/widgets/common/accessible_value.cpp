/*
 * Gives painted or labelled figures a name and a description for assistive technology, and words
 * pressures and temperatures for it. A dynamic property on the widget records whether it is a
 * figure or fixed text, so no widget subclass is needed.
 */
#include "views/widgets/common/accessible_value.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "views/widgets/heatmap_accessible.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *valueProperty = "varnelo.value";

} // namespace

void setAccessibleValue(QWidget *widget, const QString &name, const QString &description)
{
    widget->setProperty(valueProperty, true);
    // Some figures are set every second: an unchanged text raises no accessibility event.
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

bool isAccessibleValue(const QWidget *widget)
{
    // A widget never marked has an invalid property value, which converts to false, so it answers
    // the same as fixed text.
    return widget->property(valueProperty).toBool();
}

void markFixedText(QWidget *widget)
{
    // False, not absent: the walk that looks for silent figures passes over it on purpose.
    widget->setProperty(valueProperty, false);
}

QString pressureInWords(int value, const AppLocalizations &l10n)
{
    // The value is used twice: as the number spoken and to choose the band, whose key is
    // translated before it goes into the sentence.
    return l10n.text(QStringLiteral("a11y_pressure_value"),
                     {{QStringLiteral("value"), value},
                      {QStringLiteral("band"), l10n.text(heatmapBandKey(value))}});
}

QString temperatureInWords(double celsius, bool valid, const AppLocalizations &l10n)
{
    // Set by each case that does not return. A new grade needs its own case, or a null key would
    // reach the lookup below.
    const char *grade = nullptr;
    switch (temperatureGrade(celsius, valid)) {
    case TemperatureGrade::noReading:
        return l10n.text(QStringLiteral("no_reading"));
    case TemperatureGrade::normal:
        grade = "a11y_temperature_normal";
        break;
    case TemperatureGrade::elevated:
        grade = "a11y_temperature_elevated";
        break;
    case TemperatureGrade::high:
        grade = "a11y_temperature_high";
        break;
    }
    return l10n.text(QLatin1String(grade), {{QStringLiteral("value"), formatTemperature(celsius)}});
}
