/*
 * Builds a grid of NTC temperature cards under a header with a count pill and a row of pills for
 * left/right pairs. The constructor creates the widgets once; refresh() fills them from a reading
 * and ends in showAsymmetries(), which sets the pair pills, card accents and card tooltips. The
 * threshold and posture setters repeat that last step on the stored reading and locale, so before
 * the first refresh() they only store their value. One index ties a sensor's temperature,
 * validity, label and card together, so m_cards must keep the order of the reading's lists.
 */
#include "views/widgets/temperature_section.h"

#include "models/asymmetry_gate.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "models/load_metrics.h"
#include "models/mat_reading.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/temperature_dot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Shared by the grid's layout and temperatureGridColumns(), so the column count computed from a
// width follows the same limits as the grid on screen.
const QList<ColumnBreakpoint> breakpoints = {{320, 2}, {760, 3}};
constexpr int singleColumnHeight = 102;
constexpr int severalColumnsHeight = 108;
constexpr int cardPadding = 16;
constexpr int iconSize = 22;
constexpr int headingInset = 4;
constexpr int labelMaxLines = 2;
// Below this card width the label takes the card's whole width above the value, dot and icon:
// beside them it would keep about 60 px, too few for "NTCn · " and a body zone.
constexpr int labelAboveBelowCardWidth = 200;

// A card's content that moves the label above the dot, value and icon row when it is narrow, and
// back into the column beside the dot when it is not.
class CardContent final : public QWidget
{
public:
    // Starts with the label in the inner column, which is where makeCard() puts it; m_labelAbove =
    // false depends on that.
    CardContent(QVBoxLayout *outer, QVBoxLayout *column, ElidedLabel *label)
        : m_outer(outer)
        , m_column(column)
        , m_label(label)
    {}

    bool labelAbove() const { return m_labelAbove; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // width() is the content's width, without the card's padding, so the limit is 200 - 2 * 16
        // = 168. A grid 320 wide has two cards of (320 - 14) / 2 = 153, leaving 121 inside, and
        // the label goes above. At 414 the cards are 200 wide, leaving exactly 168, and it stays
        // beside the dot.
        const bool above = width() < labelAboveBelowCardWidth - 2 * cardPadding;
        // Most resizes do not cross the limit; leaving here keeps them from taking the layouts
        // apart again.
        if (above == m_labelAbove)
            return;
        m_labelAbove = above;
        // Both layouts keep a stretch first, so the label goes in just after it.
        if (above) {
            // removeWidget() takes the label out of the layout but leaves it alive with its
            // parent, so the same widget can be inserted in the other layout. It must leave one
            // before it enters the other.
            m_column->removeWidget(m_label);
            m_outer->insertWidget(1, m_label);
        } else {
            m_outer->removeWidget(m_label);
            m_column->insertWidget(1, m_label);
        }
    }

private:
    // These pointers do not own anything: Qt's parent hierarchy deletes the layouts and the label
    // once makeCard() has installed them.
    QVBoxLayout *m_outer;
    QVBoxLayout *m_column;
    ElidedLabel *m_label;
    bool m_labelAbove = false;
};

} // namespace

QString compactSensorLabel(const QString &fullLabel, const QString &shortLabel)
{
    // The sensor's name ("NTC1") is the part of the full label before its separator.
    static const QString separator = QStringLiteral(" \u00B7 ");
    // For "NTC1 · Muslo posterior izquierdo" the separator is found at 4 and is 3 characters long,
    // so the first 7 characters, "NTC1 · ", are kept and the short zone follows. Without a
    // separator the short label stands alone.
    const qsizetype at = fullLabel.indexOf(separator);
    if (at < 0)
        return shortLabel;
    return fullLabel.left(at + separator.size()) + shortLabel;
}

int temperatureGridColumns(int width)
{
    return columnCountForWidth(width, breakpoints);
}

qreal temperatureCardWidth(int width)
{
    const int columns = temperatureGridColumns(width);
    // n columns have n - 1 gaps between them. A width of 800 gives 3 columns and (800 - 28) / 3,
    // about 257.3; the conversion to qreal comes before the division so that the fraction is kept.
    return qreal(width - (columns - 1) * TemperatureSection::gap) / columns;
}

int temperatureCardHeight(int width)
{
    // The same two constants go to the grid's setFixedItemHeight(), so a change to them reaches
    // both the computed height and the real cards.
    return temperatureGridColumns(width) == 1 ? singleColumnHeight : severalColumnsHeight;
}

// The theme is held by reference and read again at each refresh, so it must outlive the section.
TemperatureSection::TemperatureSection(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_countPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
    , m_asymmetryThreshold(defaultAsymmetryThreshold)
{
    m_countPill->setObjectName(QStringLiteral("countPill"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_header = new SectionHeader(theme, m_countPill);
    auto *heading = new QWidget;
    auto *headingLayout = new QVBoxLayout(heading);
    // The section itself has no side margins, so the cards reach its edges while the heading and
    // the pills are set in by 4 pixels.
    headingLayout->setContentsMargins(headingInset, 0, headingInset, 0);
    headingLayout->addWidget(m_header);
    column->addWidget(heading);

    m_asymmetryRow = new QWidget;
    m_asymmetryRow->setObjectName(QStringLiteral("asymmetryRow"));
    auto *asymmetryFlow = new FlowLayout(10, 10, m_asymmetryRow);
    asymmetryFlow->setContentsMargins(headingInset, 0, headingInset, 0);
    // One pill for each entry of temperaturePairs, made once and reused: showAsymmetries() matches
    // pills to judged pairs by position, so the order must not change.
    for (std::size_t i = 0; i < temperaturePairs.size(); ++i) {
        auto *pill = new InfoPill(theme, QString(), QString(), theme.palette().orange);
        pill->setObjectName(QStringLiteral("asymmetryPill%1").arg(i));
        asymmetryFlow->addWidget(pill);
        m_asymmetryPills.append(pill);
    }
    // Hidden until a pair has something to say, so that the empty row takes no space or spacing in
    // the column.
    m_asymmetryRow->setVisible(false);
    column->addWidget(m_asymmetryRow);

    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("temperatureGrid"));
    auto *layout = new ColumnsLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setBreakpoints(breakpoints);
    layout->setGaps(gap, gap);
    layout->setFixedItemHeight(singleColumnHeight, severalColumnsHeight);
    // The loop index becomes the sensor index used by refresh() and by the pairs' leftIndex and
    // rightIndex.
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        m_cards.append(makeCard(i));
        layout->addWidget(m_cards.last().card);
    }
    column->addWidget(grid);

    // One Tab stop for the section: the alert count, the flagged pairs while shown, then the six
    // sensors, walked with the arrow keys.
    QList<QWidget *> figures{m_countPill};
    for (InfoPill *pill : std::as_const(m_asymmetryPills))
        figures << pill;
    for (const TemperatureCard &card : std::as_const(m_cards))
        figures << card.value;
    // Comes last because it takes the pills and card values created above.
    new FigureGroup(this, figures, theme);
}

// Creates one card with empty texts and secondary colours; refresh() supplies the sensor's name,
// value and grade. The returned struct holds plain pointers to widgets that live in the card.
TemperatureSection::TemperatureCard TemperatureSection::makeCard(int index)
{
    const Palette &palette = m_theme.palette();
    TemperatureCard parts;
    parts.card = new PremiumCard(m_theme, cardPadding);
    parts.card->setObjectName(QStringLiteral("temperatureCard%1").arg(index));

    // Up to two lines; when the full label does not fit, "NTCn · " and the short body zone, so
    // that left and right are never cut; an ellipsis only after that, with the full label on
    // hover and for screen readers.
    parts.label = new ElidedLabel(QString(), m_theme.font(Theme::labelLarge, QFont::Bold),
                                  palette.secondaryText, labelMaxLines);
    parts.label->setFullTextToolTip(true);
    parts.label->setObjectName(QStringLiteral("temperatureLabel"));
    parts.value = new FitLabel(QString(), m_theme.font(Theme::titleLarge, QFont::ExtraBold),
                               palette.secondaryText);
    parts.value->setObjectName(QStringLiteral("temperatureValue"));

    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *content = new CardContent(outer, column, parts.label);
    content->setLayout(outer);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Equal stretches above and below centre the row vertically. The first one also holds index 0,
    // which CardContent counts on when it inserts the label at index 1; the inner column follows
    // the same pattern.
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    // The dot is given its parent here because adding a layout item, unlike addWidget(), does not
    // set one.
    parts.dot = new TemperatureDot(palette.secondaryText, content);
    row->addItem(parts.dot->layoutItem());
    row->addSpacing(12);

    column->addStretch(1);
    column->addWidget(parts.label);
    column->addWidget(parts.value);
    column->addStretch(1);
    // The stretch factor gives the text column all the spare width, which keeps the icon at the
    // right edge and the dot at the left.
    row->addLayout(column, 1);
    row->addSpacing(10);

    parts.icon
        = new MaterialIcon(m_theme, QStringLiteral("sensors_off"), iconSize, palette.secondaryText);
    row->addWidget(parts.icon, 0, Qt::AlignVCenter);

    parts.card->setContent(content);
    return parts;
}

// Safe to call for each new reading: it sets texts and colours on existing widgets and creates
// none. A change of language or posture also reaches the screen through here, since all texts are
// looked up again.
void TemperatureSection::refresh(const MatReading &reading, PatientPostureMode postureMode,
                                 const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    // Any mode other than seated takes the supine wording and the short labels that go with it.
    const bool seated = postureMode == PatientPostureMode::seated;

    m_header->setTitle(l10n.text(QStringLiteral("temperature_detail")));
    setAccessibleValue(this, l10n.text(QStringLiteral("a11y_temperature_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    const QString posture = l10n.text(seated ? QStringLiteral("seated") : QStringLiteral("supine"));
    m_header->setSubtitle(l10n.text(QStringLiteral("temperature_subtitle"),
                                    {{QStringLiteral("posture"), posture.toLower()}}));

    const int validClinical = reading.validClinicalTemperatureSensorCount();
    // With no valid clinical sensor an alert count of 0 in green would look like a good result, so
    // the pill shows the count of valid sensors in the neutral colour instead.
    if (validClinical == 0) {
        m_countPill->set(
            QStringLiteral("sensors_off"),
            l10n.text(QStringLiteral("clinical_count"), {{QStringLiteral("count"), validClinical}}),
            palette.secondaryText);
    } else {
        const int alerts = reading.clinicalTemperatureAlertCount();
        m_countPill->set(QStringLiteral("warning_amber"),
                         l10n.text(QStringLiteral("alerts"), {{QStringLiteral("count"), alerts}}),
                         alerts > 0 ? palette.orange : palette.green);
    }
    setAccessibleValue(m_countPill, l10n.text(QStringLiteral("a11y_temperature_alerts")),
                       m_countPill->label());

    const QStringList labels = ntcFullLabelsForMode(l10n, postureMode);
    const QList<double> &temperatures = reading.temperatures();
    const QList<bool> &validity = reading.ntcValid();
    for (int i = 0; i < m_cards.size(); ++i) {
        // A reading with short lists shows the missing sensors as not valid.
        const double temperature = temperatures.value(i, 0.0);
        const bool valid = validity.value(i, false);
        // One grade drives the dot, the icon and their colour, so they cannot disagree. An invalid
        // sensor is graded too, which is why validity is passed along with the 0.0 that may stand
        // in for a missing value.
        const TemperatureGrade grade = temperatureGrade(temperature, valid);
        const QColor color = temperatureGradeColor(grade);
        TemperatureCard &card = m_cards[i];
        card.dot->setColor(color);
        // value() returns an empty string when there are fewer labels than cards, so a short list
        // does not stop the loop.
        const QString full = labels.value(i);
        card.label->setText(full, {compactSensorLabel(full, l10n.ntcShortLabel(seated, i))});
        // Refreshed with every reading: the name is set only when it changes, or every reading
        // would tell a screen reader that it did.
        if (card.card->accessibleName() != full)
            card.card->setAccessibleName(full);
        card.value->setText(valid ? formatTemperature(temperature)
                                  : l10n.text(QStringLiteral("no_reading")));
        // The dot and the icon show the grade: it is said in words too.
        setAccessibleValue(card.value, full, temperatureInWords(temperature, valid, l10n));
        // The figure keeps the normal text colour whatever its grade; it is dimmed only when there
        // is no reading.
        card.value->setColor(valid ? palette.text : palette.secondaryText);
        card.icon->setName(temperatureGradeIcon(grade));
        card.icon->setColor(color);
    }
    // Kept so that the two setters can judge this reading again. The locale is stored rather than
    // l10n, which is only borrowed for this call.
    m_shownReading = reading;
    m_shownLocale = l10n.locale();
    showAsymmetries(reading, l10n);
}

void TemperatureSection::setAsymmetryThreshold(double threshold)
{
    // An unchanged setting leaves the pills and the page alone. Before the first reading the new
    // threshold is just stored, and refresh() will use it.
    if (threshold == m_asymmetryThreshold)
        return;
    m_asymmetryThreshold = threshold;
    if (m_shownReading)
        showAsymmetries(*m_shownReading, AppLocalizations(m_shownLocale));
}

void TemperatureSection::setPostureSettled(bool settled)
{
    if (settled == m_postureSettled)
        return;
    m_postureSettled = settled;
    if (m_shownReading)
        showAsymmetries(*m_shownReading, AppLocalizations(m_shownLocale));
}

// Works out the whole asymmetry state anew from the reading, the threshold and the settled flag,
// then clears what no longer applies. Because nothing is carried over from the last call, it can
// be repeated for the same reading.
void TemperatureSection::showAsymmetries(const MatReading &reading, const AppLocalizations &l10n)
{
    const QColor flagColor = m_theme.palette().orange;
    const QString hint = l10n.text(QStringLiteral("asymmetry_hint"),
                                   {{QStringLiteral("threshold"),
                                     formatTemperature(m_asymmetryThreshold)}});
    QList<bool> flaggedCard(m_cards.size(), false);
    bool anyFlagged = false;
    // Judged only with skin on both sensors and a settled posture; a sensor far colder than its
    // twin is said to have lost the skin instead.
    const QList<GatedAsymmetry> gated
        = AsymmetryGate::judge(reading, m_asymmetryThreshold, m_postureSettled);
    // Stops at the shorter of the two lists, so a judged pair without a pill is passed over.
    for (qsizetype i = 0; i < gated.size() && i < m_asymmetryPills.size(); ++i) {
        const TemperatureAsymmetry &pair = gated.at(i).pair;
        const AsymmetryVerdict verdict = gated.at(i).verdict;
        InfoPill *pill = m_asymmetryPills.at(i);
        const bool shown
            = verdict == AsymmetryVerdict::flagged || verdict == AsymmetryVerdict::noContact;
        // isHidden() gives the pill's own state even while its row is hidden, when isVisible()
        // would be false whatever the pill's state. setVisible() is called only on a change, which
        // avoids needless layout work.
        if (pill->isHidden() == shown)
            pill->setVisible(shown);
        if (!shown)
            continue;
        // Set for a pair without contact as well, since its pill also needs the row to be visible.
        anyFlagged = true;
        if (verdict == AsymmetryVerdict::noContact) {
            // Relies on the judge setting coldIndex with this verdict, and the difference too;
            // both are read without a check.
            const int cold = *gated.at(i).coldIndex;
            // The twin is the pair's other sensor. Indexes count from 0 and names from 1: for a
            // pair 0/1 with cold = 1, the twin is 0 and the pill names NTC2 as the sensor and NTC1
            // as its twin.
            const int twin = cold == pair.leftIndex ? pair.rightIndex : pair.leftIndex;
            pill->set(QStringLiteral("sensors_off"),
                      l10n.text(QStringLiteral("asymmetry_no_contact"),
                                {{QStringLiteral("sensor"), QStringLiteral("NTC%1").arg(cold + 1)},
                                 {QStringLiteral("twin"), QStringLiteral("NTC%1").arg(twin + 1)},
                                 {QStringLiteral("difference"),
                                  formatTemperature(*pair.difference)}}),
                      m_theme.palette().secondaryText);
            // The same pill may have been flagged before, so the threshold hint is removed from
            // its tooltip and from its accessible value.
            pill->setToolTip(QString());
            setAccessibleValue(pill, pill->label(), QString());
            // Leaves flaggedCard untouched: a pair without contact gives its cards no accent and
            // no warmer or cooler tooltip.
            continue;
        }
        const QString difference = formatTemperature(*pair.difference);
        pill->set(QStringLiteral("compare_arrows"),
                  l10n.text(QStringLiteral("asymmetry_pill"),
                            {{QStringLiteral("pair"), QStringLiteral("NTC%1/NTC%2")
                                                          .arg(pair.leftIndex + 1)
                                                          .arg(pair.rightIndex + 1)},
                             {QStringLiteral("difference"), difference}}),
                  flagColor);
        pill->setToolTip(hint);
        setAccessibleValue(pill, pill->label(), hint);
        // Both cards get the accent and the same difference; only the wording tells the warmer one
        // from the cooler one.
        for (const int index : {pair.leftIndex, pair.rightIndex}) {
            flaggedCard[index] = true;
            const bool warmer = index == *pair.warmerIndex;
            m_cards[index].card->setToolTip(
                l10n.text(warmer ? QStringLiteral("asymmetry_warmer")
                                 : QStringLiteral("asymmetry_cooler"),
                          {{QStringLiteral("difference"), difference}})
                + QStringLiteral("\n") + hint);
        }
    }
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Runs over all cards, so one flagged earlier but not now loses its accent, by way of an
        // invalid QColor, and its tooltip.
        m_cards[i].card->setAccent(flaggedCard[i] ? flagColor : QColor());
        if (!flaggedCard[i])
            m_cards[i].card->setToolTip(QString());
    }
    // Showing or hiding lays the page out again: only when the state changes.
    if (m_asymmetryRow->isHidden() == anyFlagged)
        m_asymmetryRow->setVisible(anyFlagged);
}
