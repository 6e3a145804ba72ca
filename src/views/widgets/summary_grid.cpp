/*
 * Lays out four cards of the same build and fills them by position. The constructor creates them
 * without texts or accents; each refresh() then works out icon, label, figure, spoken text and
 * accent for one card after another and hands them to setCard(), which overwrites everything the
 * previous reading left. The free functions answer questions about the geometry from the same
 * breakpoints, gap and heights that the layout is given, so both must keep using these shared
 * constants.
 */
#include "views/widgets/summary_grid.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "models/mat_reading.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Each entry is a minimum width and its column count; a width below the first entry falls back to
// one column. 319 gives one, 320 and 759 give two, 760 gives four.
const QList<ColumnBreakpoint> breakpoints = {{320, 2}, {760, 4}};
constexpr int singleColumnHeight = 104;
constexpr int severalColumnsHeight = 110;
constexpr int cardPadding = 16;
// A 22-pixel icon centred in a 42-pixel tile leaves 10 pixels on each side.
constexpr int iconTileSide = 42;
constexpr int iconSize = 22;
// Out of 255, so about 9 % opacity: a faint wash of the accent behind the icon.
constexpr int accentTintAlpha = 24;

// Works on its own copy of the colour and replaces the alpha it had, rather than multiplying the
// two.
QColor tint(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// A plain integer, rounded to the nearest with halves away from zero.
QString roundedInteger(double value)
{
    return QString::number(static_cast<qint64>(std::llround(value)));
}

} // namespace

int summaryGridColumns(int width)
{
    return columnCountForWidth(width, breakpoints);
}

qreal summaryCardWidth(int width)
{
    const int columns = summaryGridColumns(width);
    // There is one gap fewer than there are columns. A width of 800 has four columns and three
    // gaps: (800 - 42) / 4 = 189.5, a fraction that integer division would lose.
    return qreal(width - (columns - 1) * SummaryGrid::gap) / columns;
}

int summaryCardHeight(int width)
{
    return summaryGridColumns(width) == 1 ? singleColumnHeight : severalColumnsHeight;
}

SummaryGrid::SummaryGrid(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    auto *layout = new ColumnsLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setBreakpoints(breakpoints);
    layout->setGaps(gap, gap);
    // The same two heights that summaryCardHeight() returns, first for one column, then for
    // several.
    layout->setFixedItemHeight(singleColumnHeight, severalColumnsHeight);
    for (int i = 0; i < 4; ++i) {
        m_cards.append(makeCard(i));
        layout->addWidget(m_cards.last().card);
    }
    // One Tab stop for the four figures, walked with the arrow keys.
    QList<QWidget *> figures;
    // Collects the value labels in card order. as_const keeps the loop from detaching the list.
    for (const MetricCard &card : std::as_const(m_cards))
        figures << card.value;
    new FigureGroup(this, figures, theme);
}

SummaryGrid::MetricCard SummaryGrid::makeCard(int index)
{
    MetricCard parts;
    parts.card = new PremiumCard(m_theme, cardPadding, this);
    parts.card->setObjectName(QStringLiteral("metricCard%1").arg(index));

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // The fill is left out here because it depends on the accent, which setCard() supplies.
    BoxStyle tileStyle;
    tileStyle.radius = 12;
    tileStyle.border = Qt::transparent;
    parts.iconTile = new RoundedBox(tileStyle);
    parts.iconTile->setFixedSize(iconTileSide, iconTileSide);
    auto *tileLayout = new QHBoxLayout(parts.iconTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    parts.icon = new MaterialIcon(m_theme, QString(), iconSize, m_theme.palette().secondaryText);
    tileLayout->addWidget(parts.icon, 0, Qt::AlignCenter);
    row->addWidget(parts.iconTile, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // Together with the stretch after the label, this centres the two texts vertically in the
    // card.
    column->addStretch(1);
    parts.value = new FitLabel(QString(), m_theme.font(Theme::headlineSmall, QFont::ExtraBold),
                               m_theme.palette().text);
    parts.value->setObjectName(QStringLiteral("metricValue"));
    parts.label = new ElidedLabel(QString(), m_theme.font(Theme::bodySmall, QFont::Bold),
                                  m_theme.palette().secondaryText, 2);
    // Two lines before any ellipsis ("Max. clinical temp." in a narrow card), and the whole label
    // on hover when even that is not enough.
    parts.label->setFullTextToolTip(true);
    parts.label->setObjectName(QStringLiteral("metricLabel"));
    column->addWidget(parts.value);
    column->addWidget(parts.label);
    column->addStretch(1);
    // The stretch factor gives the texts all the width that the fixed icon tile leaves over.
    row->addLayout(column, 1);

    parts.card->setContent(content);
    return parts;
}

// The accent is used twice: at full strength for the icon and as a tint for the tile behind it.
void SummaryGrid::setCard(MetricCard &card, const QString &icon, const QString &label,
                          const QString &value, const QString &spoken, const QColor &accent)
{
    card.icon->setName(icon);
    card.icon->setColor(accent);
    // Starts from the current style and changes the fill alone, so the radius and the transparent
    // border from makeCard() survive.
    BoxStyle tileStyle = card.iconTile->boxStyle();
    tileStyle.fill = tint(accent, accentTintAlpha);
    card.iconTile->setBoxStyle(tileStyle);
    card.value->setText(value);
    card.label->setText(label);
    // The spoken text goes on the value label because that is the widget the keyboard group walks
    // through.
    setAccessibleValue(card.value, label, spoken);
}

// `isReading` affects the last card only; the other three show the figures of whatever reading
// they are given.
void SummaryGrid::refresh(const MatReading &reading, const AppLocalizations &l10n, bool isReading)
{
    const Palette &palette = m_theme.palette();
    setAccessibleValue(this, l10n.text(QStringLiteral("a11y_summary_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));

    const int maxPressure = reading.maxPressure();
    setCard(m_cards[0], QStringLiteral("speed"), l10n.text(QStringLiteral("pressure_max")),
            QString::number(maxPressure), pressureInWords(maxPressure, l10n),
            pressureColor(maxPressure));

    // Rounded the same way as the digits on the card, so words and number agree: 41.5 is shown as
    // 42 and described as 42.
    const int average = int(std::llround(reading.averagePressure()));
    setCard(m_cards[1], QStringLiteral("grid_view"), l10n.text(QStringLiteral("average")),
            roundedInteger(reading.averagePressure()), pressureInWords(average, l10n),
            palette.cyan);

    // With no valid sensor the peak is not printed: the card switches to another icon and a text,
    // and the flag tells temperatureInWords() to disregard the number.
    const bool anyClinical = reading.validClinicalTemperatureSensorCount() >= 1;
    const double peak = reading.peakClinicalTemperature();
    setCard(m_cards[2], anyClinical ? QStringLiteral("thermostat") : QStringLiteral("sensors_off"),
            l10n.text(QStringLiteral("clinical_temp_max")),
            anyClinical ? formatTemperature(peak) : l10n.text(QStringLiteral("no_reading")),
            temperatureInWords(peak, anyClinical, l10n),
            reading.hasAnyValidClinicalTemperature() ? temperatureColor(peak, true)
                                                     : palette.secondaryText);

    // The dashes mean little when read aloud, so the spoken value uses a phrase in their place.
    setCard(m_cards[3], QStringLiteral("schedule"), l10n.text(QStringLiteral("last_reading")),
            isReading ? formatTime(reading.timestamp()) : QStringLiteral("--"),
            isReading ? formatTime(reading.timestamp()) : l10n.text(QStringLiteral("no_data_yet")),
            palette.orange);
}
