/*
 * Shows one person's turning schedule, its buttons, the time under pressure per zone and the day's
 * log, and reports clicks as signals without acting on them. refresh() is the main way in: it
 * turns a CareStatus into texts, colours and visibility, and caches the accent and alert flag that
 * paintEvent() draws from. The advice line, the log and the enabling of actions arrive through
 * separate setters, so refresh() leaves their content alone. Width decides two arrangements, the
 * zone tiles' columns and Acknowledge's place, which are worked out again on resize.
 */
#include "views/widgets/care_strip.h"

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "models/posture_labels.h"
#include "views/widgets/care_zone_tile.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/risk_badge.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono;

namespace {

// Used both for the button row's layout and in the width sums of placeAcknowledge(); with two
// different values the sums would no longer match how the row wraps.
constexpr int controlSpacing = 10;

// Calls `set` only when the value differs. refresh() runs every second, and skipping equal values
// spares the widgets needless updates. Both values must be of the same type, since Value is
// deduced from each of them.
template<typename Setter, typename Value>
void setIfChanged(const Value &current, const Value &next, Setter set)
{
    if (current != next)
        set(next);
}

} // namespace

// Builds the widgets with empty texts, since the words depend on a language that only refresh()
// receives. The widgets made without a parent become children of the strip when their layouts are
// added to the main column below.
CareStrip::CareStrip(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_accent(theme.palette().green)
    , m_scheduleCaption(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::DemiBold),
                                        theme.palette().secondaryText, 1))
    , m_pressureCaption(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::DemiBold),
                                        theme.palette().secondaryText, 1))
    , m_risk(new RiskBadge(theme, RiskLevel::low, AppLocalizations(QLocale(QLocale::Spanish))))
    , m_action(new ElidedLabel(QString(), theme.font(Theme::titleSmall), theme.palette().text, 1))
    , m_stateChip(
          new InfoPill(theme, QStringLiteral("check_circle"), QString(), theme.palette().green))
    , m_countdown(new FitLabel(QString(), theme.font(Theme::headlineSmall, QFont::Bold),
                               theme.palette().text))
    // On a narrow strip the notices and the suggestion take more lines rather than losing their
    // end ("... the countdown goes on", the suggestion's time) to an ellipsis; on a wide one they
    // still take one or two.
    , m_notice(
          new ElidedLabel(QString(), theme.font(Theme::labelMedium), theme.palette().orangeText, 4))
    , m_lastTurn(new ElidedLabel(QString(), theme.font(Theme::bodyMedium),
                                 theme.palette().secondaryText, 2))
    , m_repositioned(new ActionButton(theme, ActionButton::Kind::filled,
                                      QStringLiteral("published_with_changes"), QString()))
    , m_acknowledge(new ActionButton(theme, ActionButton::Kind::outlined,
                                     QStringLiteral("notifications_off"), QString()))
    , m_confirmUnseen(new ActionButton(theme, ActionButton::Kind::outlined,
                                       QStringLiteral("task_alt"), QString()))
    , m_undo(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("undo"),
                              QString()))
    , m_controls(new FlowLayout(controlSpacing, 8))
    , m_intervalBox(new QWidget)
    , m_intervalLabel(new QLabel)
    , m_interval(new QComboBox)
    , m_intervalValue(new QLabel)
    , m_logButton(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("history"),
                                   QString()))
    , m_noteButton(new ActionButton(theme, ActionButton::Kind::outlined,
                                    QStringLiteral("edit_note"), QString()))
    , m_skinButton(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("healing"),
                                    QString()))
    , m_skinMenu(new QMenu(this))
    , m_suggestion(new ElidedLabel(QString(), theme.font(Theme::bodyMedium),
                                   theme.palette().secondaryText, 3))
    , m_zonesTitle(new ElidedLabel(QString(), theme.font(Theme::labelMedium),
                                   theme.palette().secondaryText, 1))
    , m_tileGrid(new QGridLayout)
    , m_note(new ElidedLabel(QString(), theme.font(Theme::bodySmall), theme.palette().secondaryText,
                             3))
    , m_log(new QListWidget)
{
    setObjectName(QStringLiteral("careStrip"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The turning schedule first (its state, countdown, last turn and buttons), the pressure risk
    // on its own captioned line after the buttons: "Severely overdue" and "Green risk" are two
    // different things and never read as one phrase.
    auto *top = new FlowLayout(10, 8);
    top->setCrossAlignment(FlowCrossAlignment::center);
    top->addWidget(m_scheduleCaption);
    top->addWidget(m_stateChip);
    auto *pressure = new FlowLayout(10, 8);
    pressure->setCrossAlignment(FlowCrossAlignment::center);
    pressure->addWidget(m_pressureCaption);
    pressure->addWidget(m_risk);
    pressure->addWidget(m_action);

    FlowLayout *controls = m_controls;
    controls->setCrossAlignment(FlowCrossAlignment::center);
    controls->addWidget(m_repositioned);
    controls->addWidget(m_acknowledge);
    // Its place is kept while it is hidden: the buttons after it never move under the pointer.
    QSizePolicy keepPlace = m_acknowledge->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_acknowledge->setSizePolicy(keepPlace);
    QWidget *intervalBox = m_intervalBox;
    auto *intervalRow = new QHBoxLayout(intervalBox);
    intervalRow->setContentsMargins(0, 0, 0, 0);
    intervalRow->setSpacing(6);
    intervalRow->addWidget(m_intervalLabel);
    intervalRow->addWidget(m_interval);
    intervalRow->addWidget(m_intervalValue);
    m_intervalValue->setFont(theme.font(Theme::labelLarge, QFont::DemiBold));
    m_intervalValue->setTextFormat(Qt::PlainText);
    // This label stands in for the combo box while actions are disabled; setActionsEnabled() shows
    // one and hides the other.
    m_intervalValue->hide();
    m_intervalLabel->setFont(theme.font(Theme::labelLarge));
    m_interval->setFont(theme.font(Theme::labelLarge));
    // Each entry carries its interval as a plain count of minutes. refresh() finds the current
    // entry by that number and the activated handler turns it back into minutes, so the displayed
    // text can change format freely.
    for (minutes m = RepositionSettings::minimumInterval; m <= RepositionSettings::maximumInterval;
         m += RepositionSettings::intervalStep)
        m_interval->addItem(formatInterval(m), QVariant::fromValue(int(m.count())));
    m_intervalLabel->setBuddy(m_interval);
    controls->addWidget(intervalBox);
    controls->addWidget(m_logButton);
    controls->addWidget(m_noteButton);
    m_noteButton->hide();
    controls->addWidget(m_skinButton);
    // The entries start without text; refresh() words them, and finds out which site each one
    // stands for from the number stored as its data.
    for (const SkinSite site : {SkinSite::sacrum, SkinSite::left, SkinSite::right}) {
        QAction *action = m_skinMenu->addAction(QString());
        action->setCheckable(true);
        action->setData(int(site));
        // Only the carer's own toggles: a refresh that ticks the box emits nothing.
        connect(action, &QAction::triggered, this,
                [this, site](bool checked) { emit skinCheckToggled(site, checked); });
    }
    // Last in the row: coming and going, they never move the buttons a carer aims at.
    controls->addWidget(m_undo);
    controls->addWidget(m_confirmUnseen);
    m_undo->hide();
    m_confirmUnseen->hide();

    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setHorizontalSpacing(8);
    m_tileGrid->setVerticalSpacing(6);
    for (auto &tile : m_tiles)
        tile = new CareZoneTile(theme);
    // The tiles must exist by now, because arrangeTiles() uses every one of them. The width is
    // only provisional before the strip is laid out; resizeEvent() corrects the columns later.
    arrangeTiles(zoneColumns(width()));

    m_log->setVisible(false);
    m_log->setFont(theme.font(Theme::bodyMedium));
    m_log->setMaximumHeight(200);
    m_log->setSelectionMode(QAbstractItemView::NoSelection);
    m_log->setFocusPolicy(Qt::NoFocus);
    m_log->setFrameShape(QFrame::NoFrame);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding - 4, padding, padding - 2);
    column->setSpacing(6);
    column->addLayout(top);
    column->addWidget(m_countdown);
    column->addWidget(m_notice);
    column->addWidget(m_lastTurn);
    column->addWidget(m_suggestion);
    m_suggestion->hide();
    column->addSpacing(2);
    column->addLayout(controls);
    column->addSpacing(2);
    column->addLayout(pressure);
    column->addWidget(m_zonesTitle);
    column->addLayout(m_tileGrid);
    column->addWidget(m_note);
    column->addWidget(m_log);

    // The figures a carer checks (state, countdown, notice, last turn, risk, advice, suggestion,
    // then each zone's time under pressure) are one Tab stop, walked with the arrow keys, rather
    // than a stop each or none.
    QList<QWidget *> figures{m_stateChip, m_countdown, m_notice, m_lastTurn,
                             m_risk,      m_action,    m_suggestion};
    for (CareZoneTile *tile : m_tiles)
        figures << tile;
    new FigureGroup(this, figures, theme);

    connect(m_repositioned, &QAbstractButton::clicked, this, &CareStrip::repositionedClicked);
    connect(m_acknowledge, &QAbstractButton::clicked, this, &CareStrip::acknowledgeClicked);
    connect(m_confirmUnseen, &QAbstractButton::clicked, this, &CareStrip::confirmUnseenClicked);
    connect(m_undo, &QAbstractButton::clicked, this, &CareStrip::undoClicked);
    // The log is switched before the signal goes out, so a listener that asks isLogOpen() gets the
    // same answer as the signal's argument.
    connect(m_logButton, &QAbstractButton::clicked, this, [this] {
        setLogOpen(!isLogOpen());
        emit logToggled(isLogOpen());
    });
    connect(m_noteButton, &QAbstractButton::clicked, this, &CareStrip::noteRequested);
    connect(m_skinButton, &QAbstractButton::clicked, this, [this] {
        // popup() returns at once, unlike exec(), so the strip goes on refreshing while the menu
        // is open. The point is the button's lower left corner.
        m_skinMenu->popup(m_skinButton->mapToGlobal(QPoint(0, m_skinButton->height())));
    });
    // QComboBox emits activated only for the user's own choice, so the setCurrentIndex() in
    // refresh() does not come back as an intervalSelected signal.
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        emit intervalSelected(minutes(m_interval->itemData(index).toInt()));
    });
}

// Tells whether a hidden Acknowledge can keep its gap without leaving a blank line of its own: it
// must fit beside the button before it or the control after it. With a row of 300, spacing 10,
// Repositioned 180 and Acknowledge 130, the first sum is 320 and fails; a next control of 150
// gives 290 and the place is kept, one of 170 gives 310 and it is not.
bool CareStrip::keepsAcknowledgePlace(int rowWidth, int repositionedWidth, int acknowledgeWidth,
                                      int nextWidth, int spacing)
{
    return repositionedWidth + spacing + acknowledgeWidth <= rowWidth
           || acknowledgeWidth + spacing + nextWidth <= rowWidth;
}

// Moves Acknowledge between second place, where its gap is kept while hidden, and the end of the
// row, where it takes no room while hidden and its coming and going shifts no other button. It
// measures size hints, so it has to run after the texts are set as well as after a change of
// width.
void CareStrip::placeAcknowledge()
{
    // The main column has `padding` as its left and right margin; what remains is the width the
    // row can fill.
    const int rowWidth = width() - 2 * padding;
    const bool keep = keepsAcknowledgePlace(rowWidth, m_repositioned->sizeHint().width(),
                                            m_acknowledge->sizeHint().width(),
                                            m_intervalBox->sizeHint().width(), controlSpacing);
    // This runs at every refresh and every resize; the row is rebuilt only when the answer flips.
    if (keep == m_acknowledgePlaceKept)
        return;
    m_acknowledgePlaceKept = keep;
    QSizePolicy policy = m_acknowledge->sizePolicy();
    policy.setRetainSizeWhenHidden(keep);
    m_acknowledge->setSizePolicy(policy);
    // Take the row apart and put it back with Acknowledge second or last.
    QList<QLayoutItem *> items;
    // takeAt() hands over each layout item, which the layout then no longer owns. Every item taken
    // here must go back through addItem() below, or it leaks and its widget is no longer laid out.
    while (QLayoutItem *item = m_controls->takeAt(0))
        items.append(item);
    const auto ack = std::find_if(items.begin(), items.end(), [this](QLayoutItem *item) {
        return item->widget() == m_acknowledge;
    });
    // Relies on Acknowledge being in the row, where the constructor put it; the search result is
    // used without a test for the end.
    QLayoutItem *acknowledge = *ack;
    items.erase(ack);
    // Index 1 is right after Repositioned, which has to stay first in the row. The other items
    // keep their relative order in both arrangements, so switching back and forth restores the
    // same row.
    items.insert(keep ? 1 : items.size(), acknowledge);
    for (QLayoutItem *item : items)
        m_controls->addItem(item);
    // Tab follows the row as it is seen.
    for (qsizetype i = 1; i < items.size(); ++i)
        setTabOrder(items[i - 1]->widget() == m_intervalBox ? m_interval : items[i - 1]->widget(),
                    items[i]->widget() == m_intervalBox ? m_interval : items[i]->widget());
}

// Gives either one row holding all zones or a single column, with nothing in between; a width
// equal to the breakpoint already gets the row.
int CareStrip::zoneColumns(int width)
{
    return width >= zoneRowBreakpoint ? careZoneCount : 1;
}

// A countdown counts as verified only with current data and a known last turn. Without a last turn
// it runs from intervalStart, which refresh() spells out in the notice.
bool CareStrip::isCountdownVerified(const CareStatus &status)
{
    return !status.unverified && status.lastTurn.has_value();
}

QColor CareStrip::countdownColor() const
{
    return m_countdown->color();
}

// Brings the whole strip in line with `status`. It is called every second, so most setters are
// guarded by a comparison, and a call that changes nothing causes little work. The steps are
// independent except at the end: placeAcknowledge() needs the final button texts, and the band
// needs the chip's look and the alert flag.
void CareStrip::refresh(const CareStatus &status, const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    // Kept for fillColor(), which picks the strength of the alert tint from it when the strip is
    // painted.
    m_state = status.state;
    m_chip = careChipLook(status, palette);
    // The strip's alert look follows the countdown even without data: an overdue turn stays
    // overdue whether or not the mat is heard.
    const QColor accent = careStateColor(status.state, palette);
    const QString stateText = l10n.text(m_chip.key);
    // set() replaces icon, words and colour together, so all three are compared. Two states can
    // share a colour yet differ in words, and a new language changes the words alone.
    if (m_stateChip->label() != stateText || m_stateChip->color() != m_chip.color
        || m_stateChip->icon() != m_chip.icon)
        m_stateChip->set(m_chip.icon, stateText, m_chip.color);

    setIfChanged(m_countdown->text(), careCountdownText(status, l10n),
                 [this](const QString &t) { m_countdown->setText(t); });
    const bool alert = isAlertState(status.state);
    // An overdue turn keeps its alert colour even unverified: the person was not seen turned.
    const QColor countdownColor = alert                         ? palette.textTone(accent)
                                  : !isCountdownVerified(status) ? palette.secondaryText
                                                                 : palette.text;
    setIfChanged(m_countdown->color(), countdownColor,
                 [this](const QColor &c) { m_countdown->setColor(c); });
    // The chip's colour is the state: its words are its name, and the countdown is said too.
    setAccessibleValue(m_stateChip, stateText, l10n.text(QStringLiteral("a11y_care_state")));
    // The value is read back from the label just updated, so what a screen reader says is what the
    // label holds.
    setAccessibleValue(m_countdown, l10n.text(QStringLiteral("a11y_turn_countdown")),
                       m_countdown->text());

    QStringList notices;
    // At most one of these three is given, the most basic gap first: data lost since a known time,
    // no data at all yet, or data but no turn so far. A missing last turn is therefore not
    // mentioned while the status is unverified.
    if (status.unverified && status.noDataSince)
        notices << l10n.text(QStringLiteral("care_unverified"),
                             {{QStringLiteral("time"), formatClockTime(*status.noDataSince)}});
    else if (status.unverified)
        notices << l10n.text(QStringLiteral("care_no_data_yet"));
    else if (!status.lastTurn)
        notices << l10n.text(QStringLiteral("care_countdown_no_turn"),
                             {{QStringLiteral("time"), formatClockTime(status.intervalStart)}});
    if (status.simulated)
        notices << l10n.text(QStringLiteral("care_simulated"));
    notices << careModelNotices(status, l10n);
    const QString notice = notices.join(QStringLiteral(" · "));
    setIfChanged(m_notice->text(), notice, [this](const QString &t) { m_notice->setText(t); });
    setAccessibleValue(m_notice, l10n.text(QStringLiteral("a11y_care_notice")), notice);
    // An empty notice is hidden so that it takes no line in the column.
    m_notice->setVisible(!notice.isEmpty());

    setIfChanged(m_lastTurn->text(), lastTurnText(status.lastTurn, status.mode, l10n),
                 [this](const QString &t) { m_lastTurn->setText(t); });
    setAccessibleValue(m_lastTurn, l10n.text(QStringLiteral("a11y_last_turn")), m_lastTurn->text());

    // Decision support, worded as a suggestion; nothing is suggested from stale data.
    QStringList suggestion;
    // Only the proposal for the next side depends on current data. The marked skin sites below are
    // shown even when the status is unverified.
    if (!status.unverified) {
        if (const QString next = nextSideText(status, l10n); !next.isEmpty())
            suggestion << next;
    }
    QStringList marked;
    for (const SkinSite site : {SkinSite::sacrum, SkinSite::left, SkinSite::right})
        if (status.reddened[std::size_t(site)])
            marked << skinSiteText(site, l10n);
    // The sites are listed only while at least one is unmarked: with sacrum and left reddened the
    // line names both, and once allSitesReddened is set the list is left out.
    if (!marked.isEmpty() && !status.allSitesReddened)
        suggestion << l10n.text(QStringLiteral("care_skin_marked"),
                                {{QStringLiteral("sites"), marked.join(QStringLiteral(", "))}});
    const QString suggestionLine = suggestion.join(QStringLiteral(" · "));
    // A fixed name with the line as its description: the time in it moves every second, and a
    // screen reader would otherwise hear the name change each time.
    setAccessibleValue(m_suggestion, l10n.text(QStringLiteral("a11y_care_suggestion")),
                       suggestionLine);
    setIfChanged(m_suggestion->text(), suggestionLine,
                 [this](const QString &t) { m_suggestion->setText(t); });
    m_suggestion->setVisible(!suggestionLine.isEmpty());
    for (QAction *action : m_skinMenu->actions()) {
        const SkinSite site = SkinSite(action->data().toInt());
        const QString label = l10n.text(QStringLiteral("care_skin_reddened_at"),
                                        {{QStringLiteral("site"), skinSiteText(site, l10n)}});
        if (action->text() != label)
            action->setText(label);
        // setChecked() emits toggled but not triggered, and the constructor listens to triggered,
        // so bringing the tick in line with the status does not report a skin check.
        if (action->isChecked() != status.reddened[std::size_t(site)])
            action->setChecked(status.reddened[std::size_t(site)]);
    }
    setIfChanged(m_skinButton->text(), l10n.text(QStringLiteral("care_skin_check")),
                 [this](const QString &t) { m_skinButton->setText(t); });

    setIfChanged(m_repositioned->text(), l10n.text(QStringLiteral("care_repositioned")),
                 [this](const QString &t) { m_repositioned->setText(t); });
    setIfChanged(m_acknowledge->text(), l10n.text(QStringLiteral("care_acknowledge")),
                 [this](const QString &t) { m_acknowledge->setText(t); });
    // Offered only for an alert nobody has acknowledged yet. While hidden it may still hold its
    // gap in the row, as placeAcknowledge() decided.
    m_acknowledge->setVisible(alert && !status.acknowledged);
    setIfChanged(m_undo->text(), l10n.text(QStringLiteral("care_undo")),
                 [this](const QString &t) { m_undo->setText(t); });
    setIfChanged(m_confirmUnseen->text(), l10n.text(QStringLiteral("care_confirm_unseen")),
                 [this](const QString &t) { m_confirmUnseen->setText(t); });
    m_undo->setVisible(status.undoAvailable);
    // Also while overdue: the chip then says so, but the second step still applies.
    m_confirmUnseen->setVisible(status.lastTurn
                                && status.lastTurn->source == LastTurn::Source::logged
                                && status.lastTurn->confirmation
                                       == LastTurn::Confirmation::notConfirmed);
    setIfChanged(m_intervalLabel->text(), l10n.text(QStringLiteral("care_interval")),
                 [this](const QString &t) { m_intervalLabel->setText(t); });
    // findData() gives -1 for an interval that is not among the entries; the box then shows no
    // selection, while m_intervalValue still shows the interval in words.
    const int index = m_interval->findData(int(status.interval.count()));
    if (index != m_interval->currentIndex())
        m_interval->setCurrentIndex(index);
    // Kept up to date even while hidden, so that setActionsEnabled() can swap it in for the combo
    // box without waiting for a refresh.
    setIfChanged(m_intervalValue->text(), formatInterval(status.interval),
                 [this](const QString &t) { m_intervalValue->setText(t); });
    setIfChanged(m_logButton->text(), l10n.text(QStringLiteral("care_log")),
                 [this](const QString &t) { m_logButton->setText(t); });
    setIfChanged(m_noteButton->text(), l10n.text(QStringLiteral("sessions_note_button")),
                 [this](const QString &t) { m_noteButton->setText(t); });
    // Refreshed every second: the accessible texts are set only when the language changed them.
    const auto describe = [this, &l10n](QWidget *control, const char *key) {
        const QString description
            = control == m_logButton || m_actionsEnabled
                  ? l10n.text(QLatin1String(key))
                  : l10n.text(QStringLiteral("replay_care_actions_off"));
        if (control->accessibleDescription() != description)
            control->setAccessibleDescription(description);
    };
    describe(m_repositioned, "a11y_care_repositioned");
    describe(m_acknowledge, "a11y_care_acknowledge");
    describe(m_undo, "a11y_care_undo");
    describe(m_confirmUnseen, "a11y_care_confirm_unseen");
    describe(m_interval, "a11y_care_interval");
    describe(m_intervalValue, "a11y_care_interval");
    // The tooltip copies the description set just above, so a pointer user gets the same
    // explanation as a screen reader, including the one for disabled actions.
    if (m_intervalValue->toolTip() != m_intervalValue->accessibleDescription())
        m_intervalValue->setToolTip(m_intervalValue->accessibleDescription());
    if (m_intervalValue->accessibleName() != m_intervalLabel->text())
        m_intervalValue->setAccessibleName(m_intervalLabel->text());
    describe(m_logButton, "a11y_care_log");
    describe(m_noteButton, "sessions_note_a11y");
    describe(m_skinButton, "a11y_care_skin_check");
    if (m_interval->accessibleName() != m_intervalLabel->text())
        m_interval->setAccessibleName(m_intervalLabel->text());
    // Named as the group of figures a keyboard reaches (see FigureGroup).
    setAccessibleValue(this, l10n.text(QStringLiteral("care_caption_schedule")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    setIfChanged(m_scheduleCaption->text(), l10n.text(QStringLiteral("care_caption_schedule")),
                 [this](const QString &t) { m_scheduleCaption->setText(t); });
    setIfChanged(m_pressureCaption->text(), l10n.text(QStringLiteral("care_caption_pressure")),
                 [this](const QString &t) { m_pressureCaption->setText(t); });
    setIfChanged(m_zonesTitle->text(), l10n.text(QStringLiteral("care_zones_title")),
                 [this](const QString &t) { m_zonesTitle->setText(t); });
    setIfChanged(m_note->text(), l10n.text(QStringLiteral("care_decision_support")),
                 [this](const QString &t) { m_note->setText(t); });

    // The interval in seconds, as the divisor for each tile's share of pressure time. An interval
    // of 2 hours gives 7200, and a zone with a count of 3600 then gets 0.5. It is a double so that
    // the division keeps its fraction, and the share is not capped here, so it passes 1 once the
    // time exceeds the interval.
    const double interval = double(duration_cast<seconds>(status.interval).count());
    for (int z = 0; z < careZoneCount; ++z) {
        const ZoneStatus &zone = status.zones[std::size_t(z)];
        // Without current data nobody knows whether a zone is loaded: never call it relieved.
        const bool known = !status.unverified;
        // Missing data is tested first, so an old underPressure flag is not shown as current. When
        // the start of the pressure is unknown, the time is worded as a minimum, since the zone
        // may have been loaded for longer.
        const QString value
            = !known ? QStringLiteral("--")
            : zone.underPressure
                  ? l10n.text(zone.startUnknown ? QStringLiteral("replay_zone_at_least")
                                                : QStringLiteral("care_zone_under_pressure"),
                              {{QStringLiteral("time"), formatPressureTime(zone.timeAtPressure)}})
                  : l10n.text(QStringLiteral("care_zone_relieved"));
        const QString zoneKey = careZoneKey(CareZone(z), status.mode);
        // Not every zone need have a short name: an empty key gives the tile an empty one instead
        // of looking up a text for it.
        const QString shortKey = shortZoneKey(zoneKey);
        // The zone's name heads its tile: a label, begun with a capital like the load card's,
        // although the catalog words it for the middle of a sentence.
        const auto heading = [&l10n](const QString &key) {
            QString text = l10n.text(key);
            // The test for an empty text guards the access to the first character. Only that
            // character is changed; the rest keeps the catalog's spelling.
            if (!text.isEmpty())
                text[0] = text[0].toUpper();
            return text;
        };
        m_tiles[std::size_t(z)]->setShortName(shortKey.isEmpty() ? QString() : heading(shortKey));
        m_tiles[std::size_t(z)]->set(heading(zoneKey), value,
                                     double(zone.timeAtPressure.count()) / interval,
                                     zone.underPressure, status.longestZone == CareZone(z), known);
    }

    // The words of the row change with the language, and with them what fits beside what.
    placeAcknowledge();

    // The leading band follows the chip (grey without data) unless an alert colours the strip.
    const QColor band = alert ? accent : m_chip.color;
    // The two cached values change only here, together with the request to repaint, so
    // paintEvent() can rely on them between refreshes. Without the comparison the strip would be
    // repainted every second.
    if (band != m_accent || alert != m_alertLook) {
        m_accent = band;
        m_alertLook = alert;
        update();
    }
}

// Shows the risk badge and the advice beside it, undoing an earlier setNoCurrentAdvice(), which
// hides the badge.
void CareStrip::setRecommendation(RiskLevel level, const QString &actionTitle,
                                  const AppLocalizations &l10n)
{
    // The badge's label depends on level and language. When it differs afterwards, the layout is
    // told to measure the badge again, since its width may have changed.
    const QString before = m_risk->label();
    m_risk->setLevel(level, l10n);
    m_risk->setVisible(true);
    if (m_risk->label() != before)
        m_risk->updateGeometry();
    setIfChanged(m_action->text(), actionTitle, [this](const QString &t) { m_action->setText(t); });
}

// Hides the risk badge and replaces the advice with the no-data text, so an old level does not
// stay on screen as if it were current.
void CareStrip::setNoCurrentAdvice(const AppLocalizations &l10n)
{
    m_risk->setVisible(false);
    setIfChanged(m_action->text(), l10n.text(QStringLiteral("no_current_data")),
                 [this](const QString &t) { m_action->setText(t); });
}

QString CareStrip::adviceText() const
{
    return m_action->text();
}

const QWidget *CareStrip::chipWidget() const
{
    return m_stateChip;
}

const QWidget *CareStrip::countdownWidget() const
{
    return m_countdown;
}

const QWidget *CareStrip::lastTurnWidget() const
{
    return m_lastTurn;
}

QString CareStrip::scheduleCaption() const
{
    return m_scheduleCaption->text();
}

QString CareStrip::pressureCaption() const
{
    return m_pressureCaption->text();
}

bool CareStrip::isRiskShown() const
{
    // isHidden() reflects only the badge's own hiding. isVisible() would also be false whenever
    // the strip or its window is not shown, and would say the wrong thing there.
    return !m_risk->isHidden();
}

// Switches between a strip that can act and one that only displays. The log button is left alone,
// so the log can still be opened. The accessible descriptions do not change here: they follow at
// the next refresh(), which reads m_actionsEnabled.
void CareStrip::setActionsEnabled(bool enabled)
{
    m_actionsEnabled = enabled;
    m_repositioned->setEnabled(enabled);
    m_acknowledge->setEnabled(enabled);
    m_undo->setEnabled(enabled);
    m_confirmUnseen->setEnabled(enabled);
    m_interval->setEnabled(enabled);
    m_skinButton->setEnabled(enabled);
    // The selector stays a selector only where it can act; the buddy follows what is shown.
    m_interval->setVisible(enabled);
    m_intervalValue->setVisible(!enabled);
    m_intervalLabel->setBuddy(enabled ? static_cast<QWidget *>(m_interval) : m_intervalValue);
}

QString CareStrip::suggestionText() const
{
    // Visibility is asked relative to the strip, so the answer holds even while the window itself
    // is not shown.
    return m_suggestion->isVisibleTo(this) ? m_suggestion->text() : QString();
}

// Fills the log with today's events, newest first, or with one line saying it is empty. `now`
// decides what today is, not the system clock.
void CareStrip::setEvents(const std::deque<CareEvent> &events, Timestamp now,
                          const AppLocalizations &l10n)
{
    // Days are compared in local time, so the list starts afresh at local midnight rather than at
    // midnight UTC.
    const auto localDay = [](Timestamp at) {
        return QDateTime::fromMSecsSinceEpoch(
                   duration_cast<milliseconds>(at.time_since_epoch()).count(), Qt::LocalTime)
            .date();
    };
    const QDate today = localDay(now);
    QStringList lines;
    // Walks back from the newest event and stops at the first one of another day, which requires
    // `events` to be in time order, oldest first. With events at 23:50 yesterday and 08:00 and
    // 10:00 today, the lines are 10:00, then 08:00, and the walk ends at 23:50.
    for (auto it = events.rbegin(); it != events.rend() && localDay(it->time) == today; ++it) {
        QString line = formatTime(it->time) + QStringLiteral("  ") + careEventText(*it, l10n);
        if (it->simulated)
            line += QStringLiteral(" · ") + l10n.text(QStringLiteral("care_simulated"));
        lines << line;
    }
    if (lines.isEmpty())
        lines << l10n.text(QStringLiteral("care_log_empty"));
    QStringList shown;
    for (int i = 0; i < m_log->count(); ++i)
        shown << m_log->item(i)->text();
    // The list is refilled only when a line differs; clearing it each time would throw a reader
    // who has scrolled down back to the top.
    if (shown != lines) {
        m_log->clear();
        m_log->addItems(lines);
    }
}

bool CareStrip::isLogOpen() const
{
    return !m_log->isHidden();
}

void CareStrip::setLogOpen(bool open)
{
    // The icon is set along with the visibility, so code that opens or closes the log should go
    // through here and not through m_log.
    m_log->setVisible(open);
    m_logButton->setIconName(open ? QStringLiteral("expand_less") : QStringLiteral("history"));
}

QString CareStrip::countdownText() const
{
    return m_countdown->text();
}

QString CareStrip::stateText() const
{
    return m_stateChip->label();
}

QString CareStrip::lastTurnLine() const
{
    return m_lastTurn->text();
}

QString CareStrip::noticeText() const
{
    // refresh() hides the label when there is nothing to say, and callers get an empty string for
    // that.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

QColor CareStrip::fillColor() const
{
    const Palette &palette = m_theme.palette();
    if (!m_alertLook)
        return palette.surface;
    // The alert colour covers the strip, lightly enough that the grey text keeps 4.5 : 1 on it
    // (red is the darker hue: a lighter tint of it); the red border and band carry the level.
    return blendOver(m_accent, m_state == CareState::severelyOverdue ? 18 : 28, palette.surface);
}

// Draws from the accent and alert flag cached by refresh() and computes no state itself. The box
// comes first, so that the band lies on top of its fill.
void CareStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Palette &palette = m_theme.palette();
    BoxStyle style = outlinedSurfaceStyle(palette, 20, false);
    if (m_alertLook) {
        style.fill = fillColor();
        style.border = m_accent;
        style.borderWidth = 2;
    }
    paintBox(painter, QRectF(rect()).adjusted(1, 1, -1, -1), style);
    // A band in the state's colour on the leading edge: visible even on a glance from afar.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    // The band is inset 14 pixels at top and bottom, clear of the box's rounded corners: at a
    // height of 100 it runs from 14 to 86. A radius of half its width of 5 makes the ends round.
    painter.drawRoundedRect(QRectF(1, 14, 5, height() - 28), 2.5, 2.5);
}

// Both arrangements depend on the width, and both return early when their outcome is unchanged, so
// dragging a window edge rarely rebuilds anything.
void CareStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeTiles(zoneColumns(width()));
    placeAcknowledge();
}

// Places the tiles row by row in the given number of columns, which must be at least 1 because it
// is used as a divisor.
void CareStrip::arrangeTiles(int columns)
{
    if (columns == m_tileColumns)
        return;
    m_tileColumns = columns;
    for (CareZoneTile *tile : m_tiles)
        m_tileGrid->removeWidget(tile);
    for (int z = 0; z < careZoneCount; ++z) {
        // Quotient and remainder give row and column: with one column, zone 2 lands in row 2,
        // column 0; with careZoneCount columns every quotient is 0 and all share one row. Tiles
        // are compact only in the single column.
        m_tiles[std::size_t(z)]->setCompact(columns == 1);
        m_tileGrid->addWidget(m_tiles[std::size_t(z)], z / columns, z % columns);
    }
    // Goes over every column that was ever used, not just the current ones. A grid layout
    // remembers stretch factors, and an emptied column that kept its 1 would go on claiming width
    // from the single column.
    for (int c = 0; c < careZoneCount; ++c)
        m_tileGrid->setColumnStretch(c, c < columns ? 1 : 0);
}
