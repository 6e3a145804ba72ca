/*
 * Turns one sensor's trend into a tinted tile of text lines. The constructor builds the icon and
 * the empty labels once, and each setTrend refills all of them from the trend's status, latest
 * temperature and change. The status decides the colour, icon, wording and hint, so these always
 * agree. Visible texts and the accessible ones for screen readers are set in the same pass, and no
 * line is created or hidden after construction.
 */
#include "views/widgets/sensor_trend_tile.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "models/sensor_history.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/trend_figures.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Alpha values out of 255: the fill covers at about 5 percent and the border at about 27 percent,
// both in the trend's colour.
constexpr int trendTintAlpha = 14;
constexpr int trendBorderAlpha = 70;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Sets the corners alone; fill and border depend on the status and come with each setTrend.
BoxStyle trendStyle()
{
    BoxStyle style;
    style.radius = 16;
    return style;
}

QString trendLabel(const AppLocalizations &l10n, TemperatureTrendStatus status)
{
    // There is no default case, so a compiler that checks enum switches can point out a status
    // added later. A value outside the enum falls through to the last return and reads as
    // insufficient data.
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return l10n.text(QStringLiteral("trend_insufficient"));
    case TemperatureTrendStatus::stable:
        return l10n.text(QStringLiteral("trend_stable"));
    case TemperatureTrendStatus::elevated:
        return l10n.text(QStringLiteral("trend_elevated"));
    case TemperatureTrendStatus::low:
        return l10n.text(QStringLiteral("trend_low"));
    case TemperatureTrendStatus::rising:
        return l10n.text(QStringLiteral("trend_rising"));
    case TemperatureTrendStatus::dropping:
        return l10n.text(QStringLiteral("trend_dropping"));
    case TemperatureTrendStatus::rapidRise:
        return l10n.text(QStringLiteral("trend_rapid_rise"));
    case TemperatureTrendStatus::rapidDrop:
        return l10n.text(QStringLiteral("trend_rapid_drop"));
    }
    return l10n.text(QStringLiteral("trend_insufficient"));
}

QString preventiveMessage(const AppLocalizations &l10n, TemperatureTrendStatus status)
{
    // As in trendLabel, each status is listed by name, so a new one has to be given its message
    // here. It also needs a decision in showsPreventiveMessage, without which its line stays
    // empty.
    switch (status) {
    case TemperatureTrendStatus::elevated:
        return l10n.text(QStringLiteral("preventive_elevated"));
    case TemperatureTrendStatus::low:
        return l10n.text(QStringLiteral("preventive_low"));
    case TemperatureTrendStatus::rapidDrop:
        return l10n.text(QStringLiteral("preventive_rapid_drop"));
    case TemperatureTrendStatus::rapidRise:
        return l10n.text(QStringLiteral("preventive_rapid_rise"));
    case TemperatureTrendStatus::insufficientData:
        return l10n.text(QStringLiteral("preventive_wait"));
    case TemperatureTrendStatus::stable:
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::dropping:
        return l10n.text(QStringLiteral("preventive_default"));
    }
    return l10n.text(QStringLiteral("preventive_default"));
}

// Only the statuses that call for attention carry their preventive hint on the tile.
bool showsPreventiveMessage(TemperatureTrendStatus status)
{
    return status == TemperatureTrendStatus::elevated || status == TemperatureTrendStatus::low
           || status == TemperatureTrendStatus::rapidDrop
           || status == TemperatureTrendStatus::rapidRise;
}

} // namespace

SensorTrendTile::SensorTrendTile(const Theme &theme, int index, QWidget *parent)
    : RoundedBox(trendStyle(), parent)
    , m_theme(theme)
{
    const Palette &palette = theme.palette();
    setObjectName(QStringLiteral("trendTile%1").arg(index));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_icon = new MaterialIcon(theme, QString(), 20, palette.secondaryText);
    m_sensor
        = new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::Bold), palette.text, 1);
    m_sensor->setObjectName(QStringLiteral("trendSensor"));
    m_temperature = new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::Bold),
                                    palette.secondaryText, 1);
    m_temperature->setObjectName(QStringLiteral("trendTemperature"));
    // The temperature keeps the width its text asks for. The sensor's name has the stretch in this
    // row, so it takes the remaining width and is the one to give way on a narrow tile.
    m_temperature->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(m_icon, 0, Qt::AlignVCenter);
    top->addWidget(m_sensor, 1, Qt::AlignVCenter);
    top->addWidget(m_temperature, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_status = new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::DemiBold),
                               palette.secondaryText, 2);
    m_status->setObjectName(QStringLiteral("trendStatus"));
    column->addWidget(m_status);
    m_change = new ElidedLabel(QString(), theme.font(Theme::bodySmall), palette.secondaryText, 1);
    m_change->setObjectName(QStringLiteral("trendChange"));
    column->addWidget(m_change);
    m_preventive
        = new ElidedLabel(QString(), theme.font(Theme::bodySmall), palette.secondaryText, 2);
    m_preventive->setObjectName(QStringLiteral("trendPreventive"));
    column->addWidget(m_preventive);
    // Takes up spare height, so the lines stay together at the top when the tile is taller than
    // they need.
    column->addStretch(1);
}

void SensorTrendTile::setTrend(const NtcTrend &trend, const QString &sensorLabel,
                               const AppLocalizations &l10n)
{
    const TemperatureTrendStatus status = trend.status();
    const QColor color = trendStatusColor(status, m_theme.palette());
    // Starting from the current style keeps the corner radius given at construction. While the
    // status and the palette stay the same, the result equals the old style and setBoxStyle
    // returns without a repaint.
    BoxStyle style = boxStyle();
    style.fill = withAlpha(color, trendTintAlpha);
    style.border = withAlpha(color, trendBorderAlpha);
    setBoxStyle(style);

    m_icon->setName(trendStatusIcon(status));
    m_icon->setColor(color);
    m_sensor->setText(sensorLabel);
    // Without a reading the tile shows two dashes, while the accessible text below says so in
    // words, as dashes tell a listener little.
    m_temperature->setText(trend.latestTemperature() ? formatTemperature(*trend.latestTemperature())
                                                     : QStringLiteral("--"));
    // Small text on the tile's tint of the same colour: the darker text tone keeps it readable.
    const QColor textColor = m_theme.palette().textTone(color);
    m_temperature->setColor(textColor);
    m_status->setText(trendLabel(l10n, status));
    m_status->setColor(textColor);
    // The tile's colour says the trend: the temperature is read with its grade and the trend.
    const QString latest = trend.latestTemperature()
                               ? temperatureInWords(*trend.latestTemperature(), true, l10n)
                               : l10n.text(QStringLiteral("no_reading"));
    // The trend's wording is taken from m_status, so that label has to be filled before this call.
    setAccessibleValue(m_temperature, sensorLabel,
                       latest + QStringLiteral(", ") + m_status->text());

    // The optional lines stay in place and are emptied rather than hidden: showing or hiding a
    // widget lays the whole page out again at once, which a refresh for every reading avoids.
    const std::optional<double> change = trend.temperatureChange();
    const QString changeText
        = change ? l10n.text(QStringLiteral("temperature_change"),
                             {{QStringLiteral("change"), formatTemperatureChange(*change)}})
                 : QString();
    m_change->setText(changeText);
    // The accessible value follows the visible line. The check in the second branch limits the
    // clearing to the first empty update after a change was shown; a line that never had one is
    // left alone.
    if (!changeText.isEmpty()) {
        setAccessibleValue(m_change, sensorLabel, changeText);
    } else if (isAccessibleValue(m_change)) {
        // An empty line is not read out: it loses the name it had while it showed a change.
        markFixedText(m_change);
        m_change->setAccessibleName(QString());
        m_change->setAccessibleDescription(QString());
    }
    // Elevated, low and the two rapid statuses get their hint; the others empty the line. A trend
    // going from rapidRise to rising thus loses its hint while the line keeps its place.
    m_preventive->setText(showsPreventiveMessage(status) ? preventiveMessage(l10n, status)
                                                         : QString());
}
