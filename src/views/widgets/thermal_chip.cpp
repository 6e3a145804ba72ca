/*
 * Lays out a small rounded box with a temperature dot beside a label and a value, and fills it for
 * one sensor. The constructor sets up the empty parts, set() gives them a reading, and
 * valueWidget() hands out the value for keyboard focus.
 */
#include "views/widgets/thermal_chip.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/temperature_dot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ThermalChip::ThermalChip(const Theme &theme, QWidget *parent)
    : RoundedBox(chipStyle(theme), parent)
    , m_theme(theme)
    , m_dot(new TemperatureDot(theme.palette().secondaryText, this))
    , m_label(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::Bold),
                              theme.palette().secondaryText, 1))
    , m_value(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::ExtraBold),
                              theme.palette().text, 1))
{
    // Maximum lets the chip shrink below its preferred width but not grow past it; the one-line
    // labels then elide. The height stays fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_label->setObjectName(QStringLiteral("chipLabel"));
    m_value->setObjectName(QStringLiteral("chipValue"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addItem(m_dot->layoutItem());
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_label);
    column->addWidget(m_value);
    row->addLayout(column);
}

// When valid is false the temperature is not shown as a figure, but it is still passed on with the
// flag for the colour and the spoken text.
void ThermalChip::set(const QString &label, double temperature, bool valid,
                      const AppLocalizations &l10n)
{
    m_dot->setColor(temperatureColor(temperature, valid));
    m_label->setText(label);
    m_value->setText(valid ? formatTemperature(temperature)
                           : l10n.text(QStringLiteral("no_reading")));
    m_value->setColor(valid ? m_theme.palette().text : m_theme.palette().secondaryText);
    // The dot's colour is the grade: it is said in words too.
    setAccessibleValue(m_value, label, temperatureInWords(temperature, valid, l10n));
}

QWidget *ThermalChip::valueWidget() const
{
    // The chip keeps ownership; callers must not delete it.
    return m_value;
}

// Static and given the theme because it runs for the base class, before m_theme is set.
BoxStyle ThermalChip::chipStyle(const Theme &theme)
{
    BoxStyle style;
    style.fill = theme.palette().surface;
    style.border = theme.palette().outline;
    style.radius = 16;
    return style;
}
