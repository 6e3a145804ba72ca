/*
 * Builds the dashboard page and keeps its panels in step with the live view-models or, during a
 * replay, with a recorded session. Nothing is patched in place: the refresh methods read the
 * present state again and hand it to the widgets. m_replay is the switch between the two sources;
 * while it is set, the panels, the banner and the care strip show the recorded moment, but
 * showReading still stores live readings and the announcements are still worked out from live
 * data. refreshBanner settles the banner first, and refreshNotLiveMarking then derives the frame
 * and the pinned copy from it.
 */
#include "views/dashboard_screen.h"

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "models/intelligent_recommendation.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_status_text.h"
#include "services/recording/replay_session.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_moment.h"
#include "viewmodels/live_data_notice.h"
#include "viewmodels/replay_controller.h"
#include "viewmodels/replay_presenter.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/common/announcer.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/temperature_section.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/page_layout.h"
#include "views/widgets/common/page_scroll_area.h"
#include "views/widgets/common/wheel_guard.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/data_state_banner.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/recording_banner.h"
#include "views/widgets/replay_bar.h"
#include "views/widgets/sessions_dialog.h"
#include "views/widgets/smart_recommendations_panel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The replay time line's colour for each kind of mark.
QColor replayMarkColor(ReplayMarkKind kind, const Palette &palette)
{
    // There is no default label, so a compiler can warn when a kind is added and not handled; the
    // return after the switch covers a value outside the enumeration.
    switch (kind) {
    case ReplayMarkKind::turn:
        return palette.greenText;
    case ReplayMarkKind::careAlert:
        return palette.red;
    case ReplayMarkKind::care:
        return palette.amber;
    case ReplayMarkKind::connectionLost:
    case ReplayMarkKind::connectionBack:
        return palette.secondaryText;
    case ReplayMarkKind::posture:
        return palette.cyanText;
    }
    return palette.amber;
}

} // namespace

DashboardScreen::DashboardScreen(const Theme &theme, const QLocale &locale,
                                 DashboardController &controller, CareController &care,
                                 QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_locale(locale)
    , m_controller(controller)
    , m_emptyReading(MatReading::empty())
    , m_scrollArea(new PageScrollArea(theme))
    , m_contentColumn(new QWidget)
    , m_care(care)
    , m_careAlerts(new CareAlerts({}, this))
    , m_announcer(new Announcer(this))
    , m_header(new DashboardHeader(theme))
    , m_banner(new DataStateBanner(theme))
    , m_pinnedBanner(new DataStateBanner(theme))
    , m_recordingBanner(new RecordingBanner(theme))
    , m_careStrip(new CareStrip(theme))
    , m_posturePanel(new PostureModePanel(theme))
    , m_readingArea(new LiveDashboardContent(theme))
    , m_replayBar(new ReplayBar(theme))
{
    // One set of pictures for the screen; each is decoded when a recommendation first shows it,
    // at the ratio of the screen it is shown on.
    m_readingArea->clinicalLayout()->recommendationsPanel()->setPictures(&m_pictures);

    // The widgets created without a parent in the initialiser list get one here: this layout
    // belongs to m_contentColumn, so adding them to it makes them its children, deleted along with
    // it.
    auto *column = new QVBoxLayout(m_contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(panelGap);
    column->addWidget(m_header);
    // Right under the header, so that it is seen without scrolling.
    m_banner->setObjectName(QStringLiteral("dataStateBanner"));
    // Hidden explicitly, since a child that was never hidden appears together with its parent.
    // refreshNotLiveMarking also takes a hidden banner to mean that there is nothing to mark.
    m_banner->hide();
    column->addWidget(m_banner);
    column->addWidget(m_recordingBanner);
    m_replayBar->hide();
    column->addWidget(m_replayBar);
    column->addWidget(m_careStrip);
    column->addWidget(m_posturePanel);
    column->addWidget(m_readingArea);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardPage"));
    page->setAutoFillBackground(true);
    auto *pageLayout = new PageLayout(topMargin, bottomMargin, page);
    pageLayout->addWidget(m_contentColumn);

    m_scrollArea->setWidget(page);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    // Has to come after setWidget, because applyTheme finds the page through the scroll area.
    applyTheme();

    // The pinned banner goes into this outer layout, not into the page, so it stays in place while
    // the page scrolls. The margins start at zero and are widened later to make room for the
    // coloured frame.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_pinnedBanner->setObjectName(QStringLiteral("pinnedDataStateBanner"));
    m_pinnedBanner->hide();
    outer->addWidget(m_pinnedBanner);
    outer->addWidget(m_scrollArea);
    // Both signals are needed: the banner can leave the view by scrolling, and also when a resize
    // or taller content changes the range while the scroll value stays the same.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DashboardScreen::refreshNotLiveMarking);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &DashboardScreen::refreshNotLiveMarking);

    connect(m_header, &DashboardHeader::localeSelected, this,
            &DashboardScreen::localeChangeRequested);
    // The message belongs to the exact text that was rejected, so it goes at the first edit that
    // differs. Typing the same text again does not bring it back; it has to be applied again.
    connect(m_header->urlEdit(), &QLineEdit::textChanged, this, [this] {
        if (m_invalidUrlText && *m_invalidUrlText != m_header->urlEdit()->text()) {
            m_invalidUrlText.reset();
            refreshControls();
        }
    });

    // None of these connections depends on m_replay, so a live care alert still notifies and
    // sounds while a recorded session is on the panels.
    connect(&m_care, &CareController::changed, this, &DashboardScreen::refreshCareStrip);
    connect(&m_care, &CareController::alertRaised, this, &DashboardScreen::announceCareAlert);
    connect(&m_care, &CareController::soundCue, m_careAlerts, &CareAlerts::playCue);
    connect(m_careStrip, &CareStrip::logToggled, this, &DashboardScreen::refreshCareStrip);
    connect(m_header, &DashboardHeader::sessionsRequested, this, &DashboardScreen::openSessions);
    connect(m_replayBar, &ReplayBar::backToLiveRequested, this, &DashboardScreen::stopReplay);

    // Scrolling the page over the interval box (or any other) must never change a value.
    WheelGuard::protect(this);

    // Filling the field fires textChanged, but no rejected address is stored yet, so the handler
    // does nothing and the first full refresh is the one that follows.
    m_header->urlEdit()->setText(m_controller.socketUrl());
    refreshControls();
    refreshReadingArea();
    refreshCareStrip();
}

DashboardScreen::~DashboardScreen()
{
    // The presenter goes first, while the widgets still exist, so that its changed signal cannot
    // call refreshReplay during the teardown. This is not stopReplay: no panel is redrawn and
    // replayStopped is not emitted.
    m_replay.reset();
    // The view-models outlive the screen: nothing of theirs reaches it while it is taken apart.
    m_controller.disconnect(this);
    m_care.disconnect(this);
}

void DashboardScreen::setLocale(const QLocale &locale)
{
    // Only the language is compared, so a change from en_US to en_GB is ignored and the former
    // locale is kept. A real change is stored here, but the panels show it only at their next
    // refresh; the sessions window is told at once.
    if (locale.language() == m_locale.language())
        return;
    m_locale = locale;
    if (m_sessionsDialog)
        m_sessionsDialog->setLocale(locale);
}

void DashboardScreen::refresh()
{
    // During a replay the next two calls take their replay branches, so this redraws the recorded
    // moment and not the live one.
    refreshControls();
    refreshReadingArea();
    refreshCareStrip();
}

void DashboardScreen::setRecorder(Recorder *recorder)
{
    // Dropping the old connection first also covers being given the same recorder twice: otherwise
    // each status change would refresh the banner twice.
    if (m_recorder)
        m_recorder->disconnect(this);
    m_recorder = recorder;
    // The window belongs to the recorder's folder; a new recorder may mean a new folder.
    delete m_sessionsDialog;
    // Cleared so that openSessions builds a new window for the new recorder's folder instead of
    // using the deleted one. Before the first opening the pointer is null, and deleting null does
    // nothing.
    m_sessionsDialog = nullptr;
    if (recorder)
        connect(recorder, &Recorder::statusChanged, this, &DashboardScreen::refreshRecordingBanner);
    refreshRecordingBanner();
}

bool DashboardScreen::event(QEvent *event)
{
    if (asThemeChange(event)) {
        applyTheme();
        // Colours that follow the state (risk, link, countdown) are chosen again by the panels'
        // own refreshes; the event reached every panel first, so these have the last word.
        refreshControls();
        refreshReadingArea();
        refreshCareStrip();
        // The marks on the time line carry ready-made colours, and refreshReplayTimeLine skips
        // marks that are not new, so a theme change has to build them again directly.
        if (m_replay)
            showReplayTimeLine();
        return true;
    }
    return QWidget::event(event);
}

void DashboardScreen::applyTheme()
{
    QWidget *page = m_scrollArea->widget();
    // Starts from the page's present palette and replaces the window colour alone, leaving the
    // other roles as they were. The viewport gets the same palette so that no other colour shows
    // around the page.
    QPalette pagePalette = page->palette();
    pagePalette.setColor(QPalette::Window, m_theme.palette().pageBackground);
    page->setPalette(pagePalette);
    m_scrollArea->viewport()->setPalette(pagePalette);
}

void DashboardScreen::refreshRecordingBanner()
{
    // Sessions and notes live in the recording: without one there is nothing to show or keep.
    m_header->sessionsButton()->setVisible(m_recorder != nullptr);
    m_careStrip->noteButton()->setVisible(m_recorder != nullptr);
    if (!m_recorder) {
        m_recordingBanner->setMessage({}, false, {});
        return;
    }
    const RecordingStatus status = m_recorder->status();
    // A note can be added only while a recording is running; otherwise the button stays visible
    // but disabled, with the reason in its tool tip.
    const bool notes = status.active;
    m_careStrip->noteButton()->setEnabled(notes);
    const QString noteTip
        = notes ? QString() : AppLocalizations(m_locale).text(QStringLiteral("sessions_note_unavailable"));
    // Compared first because setToolTip sends a change event even for the same text, and this
    // method runs at each refresh of the controls.
    if (m_careStrip->noteButton()->toolTip() != noteTip)
        m_careStrip->noteButton()->setToolTip(noteTip);
    const AppLocalizations l10n(m_locale);
    m_recordingBanner->setMessage(recordingStatusMessage(status, l10n),
                                  status.fault != RecordingFault::none,
                                  l10n.text(QStringLiteral("a11y_recording_state")));
    // The database's own words, for whoever has to mend the fault.
    if (m_recordingBanner->toolTip() != status.faultDetail)
        m_recordingBanner->setToolTip(status.faultDetail);
    refreshAnnouncements();
}

const MatReading &DashboardScreen::shownReading() const
{
    // Both sides are members, so a reference can be returned without pointing at a temporary. It
    // shows the newest live reading after the next showReading, so copy it if an older one must be
    // kept.
    return m_latestReading ? *m_latestReading : m_emptyReading;
}

QString DashboardScreen::typedSocketUrl() const
{
    return m_header->urlEdit()->text();
}

void DashboardScreen::showSocketUrlInUse()
{
    // Whatever was typed is lost. Through textChanged this also clears the message about a
    // rejected address, unless the address in use is the very text that was rejected.
    m_header->urlEdit()->setText(m_controller.socketUrl());
}

void DashboardScreen::showAppliedSocketUrl(const QString &typed, ApplyUrlResult result)
{
    QLineEdit *field = m_header->urlEdit();
    // A rejected address stays in the field to be corrected. The text is stored rather than the
    // finished message, so refreshControls can word the message again in the current language.
    if (result == ApplyUrlResult::invalid) {
        // The controller's text goes with the next frame; the field keeps its own until edited.
        m_invalidUrlText = typed;
        refreshControls();
    } else {
        // Reset before the field changes, so that the textChanged handler finds nothing to clear
        // and does not start a refresh in the middle of this.
        m_invalidUrlText.reset();
        field->setText(m_controller.socketUrl());
        field->deselect();
        field->setCursorPosition(int(field->text().size()));
    }
}

void DashboardScreen::refreshControls()
{
    const AppLocalizations l10n(m_locale);
    const DashboardController &controller = m_controller;
    DashboardHeaderState state;
    state.connectionStatus = controller.connectionStatus();
    state.isSimulating = controller.isSimulating();
    state.isRemoteMock = controller.isRemoteMock();
    state.errorMessage = controller.errorMessage();
    state.socketUrl = controller.socketUrl();
    state.remoteMode = controller.remoteMode();
    state.locale = m_locale;
    state.errorDetail = controller.errorDetail();
    state.isSnapshotPending = controller.isSnapshotPending();
    if (m_invalidUrlText)
        state.urlFieldMessage = invalidUrlMessage(*m_invalidUrlText, l10n);
    m_header->refresh(state, l10n);
    // Both calls end by refreshing the announcements, the second only when there is a recorder, so
    // the same state may be reported more than once in one pass.
    refreshBanner();
    refreshRecordingBanner();
    // A replayed moment shows the posture it was recorded in; changing it would change the
    // live patient's, so the selector waits for the live view.
    m_posturePanel->refresh(m_replay ? m_replay->session().postureMode() : controller.postureMode(),
                            l10n);
    m_posturePanel->setEnabled(!m_replay);
}

void DashboardScreen::refreshBanner()
{
    const AppLocalizations l10n(m_locale);
    const DashboardController &controller = m_controller;
    // The replay comes first: if a simulation runs underneath, the banner speaks of the replay
    // alone, and the simulation notice returns when the replay ends.
    if (m_replay) {
        m_banner->showState(DataStateBanner::Kind::replay, m_replay->bannerText(m_locale),
                            l10n.text(QStringLiteral("a11y_data_state")));
    } else if (const std::optional<LiveDataNotice> notice = liveDataNotice(controller, l10n)) {
        m_banner->showState(notice->isSimulation ? DataStateBanner::Kind::simulation
                                                 : DataStateBanner::Kind::stale,
                            notice->text, l10n.text(QStringLiteral("a11y_data_state")));
    } else {
        // Hidden before the marking is refreshed, which reads this flag and so takes away the
        // frame and the pinned copy as well.
        m_banner->hide();
        refreshNotLiveMarking();
        refreshAnnouncements();
        return;
    }
    m_banner->show();
    refreshNotLiveMarking();
    refreshAnnouncements();
}

void DashboardScreen::refreshNotLiveMarking()
{
    // Stale data has a banner but neither frame nor pinned copy, as it is still the live
    // patient's. isHidden is used because isVisible stays false until the window itself is shown,
    // even after show was called on the banner.
    const bool notLive = !m_banner->isHidden() && m_banner->kind() != DataStateBanner::Kind::stale;
    const Palette &palette = m_theme.palette();
    const QColor frame = !notLive ? QColor()
                         : m_banner->kind() == DataStateBanner::Kind::replay ? palette.cyanText
                                                                             : palette.primary;
    // The new colour is stored before the margins change. The new layout may alter the scroll
    // range and so call this method again, and that call then finds the colour equal and skips
    // this block. Going from replay to simulation changes the colour while the margin keeps its
    // width.
    if (frame != m_frameColor) {
        m_frameColor = frame;
        const int margin = notLive ? notLiveFrameWidth : 0;
        layout()->setContentsMargins(margin, margin, margin, margin);
        update();
    }
    // Pinned only while the banner in the page is not wholly in view: never twice on screen.
    bool bannerInView = false;
    if (notLive) {
        // The banner's rectangle in viewport coordinates. With a banner 40 pixels high at y = 100
        // of the page, scrolling to 100 puts its top at 0 and it is still in view; at 101 the top
        // is -1, the rectangle is no longer contained, and the copy is pinned.
        const QRect inViewport(m_banner->mapTo(m_scrollArea->viewport(), QPoint(0, 0)),
                               m_banner->size());
        bannerInView = m_scrollArea->viewport()->rect().contains(inViewport);
    }
    const bool pinned = notLive && !bannerInView;
    // The text is copied at each call while pinned, not just when the copy appears, because the
    // banner's words can change without any scrolling.
    if (pinned) {
        const AppLocalizations l10n(m_locale);
        m_pinnedBanner->showState(m_banner->kind(), m_banner->text(),
                                  l10n.text(QStringLiteral("a11y_data_state")));
    }
    // Equal values mean that the copy is in the wrong state: wanted but hidden, or not wanted but
    // shown.
    if (pinned == m_pinnedBanner->isHidden())
        m_pinnedBanner->setVisible(pinned);
}

void DashboardScreen::paintEvent(QPaintEvent *)
{
    if (!m_frameColor.isValid())
        return;
    // A frame in the banner's colour around the whole page: simulated or replayed panels never
    // look like the live ones, at any scroll position.
    QPainter painter(this);
    // The whole widget is filled, yet only the layout's margin shows the colour, because the
    // scroll area covers the rest with its own background.
    painter.fillRect(rect(), m_frameColor);
}

void DashboardScreen::refreshReadingArea()
{
    if (m_replay) {
        refreshReplay();
        return;
    }
    const DashboardController &controller = m_controller;
    const AppLocalizations l10n(m_locale);
    // Before the first reading the empty one goes in with isReading false, which tells a
    // placeholder from a measurement.
    const DashboardMoment moment = dashboardMoment({.reading = shownReading(),
                                                    .isReading = m_latestReading.has_value(),
                                                    .highPressureStreak = controller.highPressureStreak(),
                                                    .postureMode = controller.postureMode(),
                                                    .history = controller.historyService(),
                                                    .historyWindow = controller.historyWindow(),
                                                    .hasCurrentData = controller.hasCurrentData()},
                                                   l10n);
    m_readingArea->refresh(moment.input, l10n);
    m_readingArea->setTrendSeries(moment.trends, moment.input.postureMode, l10n);
    // The essential advice echoed in the care strip, on the first screen; none without current
    // data, as in the recommendations panel.
    if (!moment.advice) {
        m_careStrip->setNoCurrentAdvice(l10n);
        return;
    }
    m_careStrip->setRecommendation(moment.advice->level(), moment.advice->title(), l10n);
    refreshAnnouncements();
}

void DashboardScreen::showReading(const MatReading &reading)
{
    m_latestReading = reading;
    // Fed during a replay too, so that the gate already knows the recent live readings when the
    // live view returns.
    m_asymmetryGate.addReading(reading, m_controller.postureMode(), m_care.now());
    // A replayed moment has no settled live posture to go with it: no asymmetry is judged then.
    m_readingArea->clinicalLayout()->temperatureSection()->setPostureSettled(
        !m_replay && m_asymmetryGate.isSettled(m_care.now()));
    // Live readings go on into the history, the recording and the care model during a replay;
    // only the panels keep showing the replayed moment.
    if (!m_replay)
        refreshReadingArea();
}

void DashboardScreen::refreshCareStrip()
{
    const AppLocalizations l10n(m_locale);
    if (m_replay) {
        const ReplaySession &session = m_replay->session();
        m_careStrip->refresh(session.careStatus(), l10n);
        // The events are handed over only while the log is open. Opening it fires logToggled,
        // which leads back here and fills the list. In a replay the playback position stands for
        // the present time.
        if (m_careStrip->isLogOpen())
            m_careStrip->setEvents(session.careEvents(), session.position(), l10n);
        refreshLiveAlert();
        return;
    }
    m_careStrip->refresh(m_care.status(), l10n);
    if (m_careStrip->isLogOpen())
        m_careStrip->setEvents(m_care.events(), m_care.now(), l10n);
    refreshAnnouncements();
}

void DashboardScreen::openSessions()
{
    if (!m_recorder)
        return;
    // Built at the first request and then reused, until setRecorder deletes it.
    if (!m_sessionsDialog) {
        m_sessionsDialog = new SessionsDialog(m_recorder->dataDir(), m_locale, m_recorder, this);
        connect(m_sessionsDialog, &SessionsDialog::replayRequested, this,
                &DashboardScreen::sessionReplayRequested);
        // Qt calls the receivers in the order of connection, so sessionReplayRequested goes out
        // before startReplay runs here.
        connect(m_sessionsDialog, &SessionsDialog::replayRequested, this, [this](qint64 id) {
            QString reason;
            if (!startReplay(id, &reason)) {
                m_sessionsDialog->showReplayRefused(reason);
                return;
            }
            // The replayed moment is on the dashboard: bring it forward, bar and banner in view.
            window()->raise();
            window()->activateWindow();
            m_scrollArea->ensureWidgetVisible(m_replayBar);
        });
        // The window is the context object of both connections, so they vanish with it when
        // setRecorder deletes it, and the lambdas never run on a deleted window.
        connect(this, &DashboardScreen::replayStarted, m_sessionsDialog,
                [this](qint64 id) { m_sessionsDialog->setReplayedSession(id); });
        connect(this, &DashboardScreen::replayStopped, m_sessionsDialog,
                [this] { m_sessionsDialog->setReplayedSession(std::nullopt); });
        // A replay may have begun before this window existed, and its replayStarted signal is then
        // already past.
        if (m_replay)
            m_sessionsDialog->setReplayedSession(m_replay->session().info().id);
        WheelGuard::protect(m_sessionsDialog);
    }
    // The report measures adherence against the intervals in force now.
    m_sessionsDialog->setCareSettings(m_care.settings(), m_controller.postureMode());
    m_sessionsDialog->setReportLabels(m_reportBed, m_reportPatient);
    // Calling show on a window that is already open changes nothing, so the new settings and
    // labels need a refresh of their own.
    if (m_sessionsDialog->isVisible())
        m_sessionsDialog->refresh();
    m_sessionsDialog->show();
    m_sessionsDialog->raise();
    m_sessionsDialog->activateWindow();
}

void DashboardScreen::setReportLabels(const QString &bed, const QString &patient)
{
    // The labels are only stored; a sessions window that is already open gets them at the next
    // openSessions.
    m_reportBed = bed;
    m_reportPatient = patient;
}

void DashboardScreen::setNotePrompt(NotePrompt prompt)
{
    // A prompt set here takes the place of the built-in dialog in askForNote; an empty one brings
    // the dialog back.
    m_notePrompt = std::move(prompt);
}

std::optional<QString> DashboardScreen::askForNote()
{
    const AppLocalizations l10n(m_locale);
    const QString title = l10n.text(QStringLiteral("sessions_note_title"));
    const QString label = l10n.text(QStringLiteral("sessions_note_prompt"),
                                    {{QStringLiteral("max"), Recorder::maxNoteLength}});
    // Stays without a value when the user cancels, which differs from accepting an empty text.
    // Nothing is saved here; the caller decides what happens to the note.
    std::optional<QString> note;
    if (m_notePrompt) {
        note = m_notePrompt(this, title, label, Recorder::maxNoteLength);
    } else {
        QInputDialog dialog(this);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setInputMode(QInputDialog::TextInput);
        // QInputDialog offers no length limit for text, so the limit is set on the line edit
        // inside it, looked up after text mode is chosen so that it exists.
        if (auto *edit = dialog.findChild<QLineEdit *>())
            edit->setMaxLength(Recorder::maxNoteLength);
        if (dialog.exec() == QDialog::Accepted)
            note = dialog.textValue();
    }
    return note;
}

void DashboardScreen::refreshAnnouncements()
{
    // Always the patient now: a replayed moment is looked at, never announced; the live care
    // state and faults still are.
    const AppLocalizations l10n(m_locale);
    const DashboardController &controller = m_controller;
    const QString about = l10n.text(QStringLiteral("a11y_announcer"));
    if (m_announcer->accessibleDescription() != about)
        m_announcer->setAccessibleDescription(about);

    // Each topic below is reported as a state key plus a message, and an empty key means there is
    // nothing to tell. Keeping them apart lets a countdown that goes from 12 to 11 minutes be told
    // from a real change of state.
    QString pressureState;
    QString pressureMessage;
    if (controller.hasCurrentData() && m_latestReading) {
        const IntelligentRecommendation advice = IntelligentRecommendation::fromReading(
            *m_latestReading, controller.isHighPressureSustained(), l10n, controller.postureMode());
        if (advice.level() != RiskLevel::low) {
            const QString risk = l10n.text(advice.level() == RiskLevel::high
                                               ? QStringLiteral("risk_high")
                                               : QStringLiteral("risk_medium"));
            // The key is a fixed word, not the translated risk, so changing the language does not
            // look like a new pressure state.
            pressureState = advice.level() == RiskLevel::high ? QStringLiteral("high")
                                                              : QStringLiteral("medium");
            pressureMessage = l10n.text(QStringLiteral("a11y_announce_pressure"),
                                        {{QStringLiteral("risk"), risk},
                                         {QStringLiteral("advice"), advice.title()}});
        }
    }
    m_announcer->report(QStringLiteral("pressure"), pressureState, pressureMessage);

    const CareStatus &care = m_care.status();
    // Unverified care outranks the chip's own state. On schedule and paused are then cleared to an
    // empty key, as neither calls for an announcement.
    QString careState = care.unverified ? QStringLiteral("care_state_no_data") : careChipKey(care);
    if (careState == careStateKey(CareState::onSchedule)
        || careState == careStateKey(CareState::paused))
        careState.clear();
    m_announcer->report(QStringLiteral("care"), careState,
                        careState.isEmpty()
                            ? QString()
                            : l10n.text(QStringLiteral("a11y_announce_care"),
                                        {{QStringLiteral("state"), l10n.text(careState)},
                                         {QStringLiteral("countdown"),
                                          careCountdownText(care, l10n)}}));

    // The banner's words, made afresh: this may run before the banner is refreshed.
    QString dataState;
    QString dataMessage;
    // A replay gives no notice here, so neither its banner nor a simulation underneath is reported
    // until the live view returns.
    if (const std::optional<LiveDataNotice> notice
        = m_replay ? std::nullopt : liveDataNotice(controller, l10n)) {
        dataState = notice->isSimulation ? QStringLiteral("simulation") : QStringLiteral("stale");
        dataMessage = notice->text;
    }
    m_announcer->report(QStringLiteral("data"), dataState, dataMessage);

    QString recordingState;
    QString recordingMessage;
    if (m_recorder && m_recorder->status().fault != RecordingFault::none) {
        // The fault's number serves as the key, so going from one fault straight to another counts
        // as a new state.
        recordingState = QString::number(int(m_recorder->status().fault));
        recordingMessage = recordingStatusMessage(m_recorder->status(), l10n);
    }
    m_announcer->report(QStringLiteral("recording"), recordingState, recordingMessage);
}

void DashboardScreen::announceCareAlert(CareState level)
{
    const AppLocalizations l10n(m_locale);
    const QString title = l10n.text(level == CareState::severelyOverdue
                                            ? QStringLiteral("care_notify_severely_overdue")
                                            : QStringLiteral("care_notify_overdue"));
    // The countdown is read from the live care status even during a replay, so the notification
    // never quotes the recorded session.
    const QString body = careCountdownText(m_care.status(), l10n) + u'\n'
                         + l10n.text(QStringLiteral("care_decision_support"));
    m_careAlerts->notify(title, body);
}

bool DashboardScreen::startReplay(qint64 sessionId, QString *reason)
{
    // A folder set explicitly wins; otherwise the one holding the recorder's database is used, so
    // /data/ward/rec.db gives /data/ward. With neither, the folder stays empty and it is left to
    // open to refuse.
    QString folder = m_recordingsFolder;
    if (folder.isEmpty() && m_recorder)
        folder = QFileInfo(m_recorder->databasePath()).absolutePath();
    std::unique_ptr<ReplayPresenter> replay = ReplayPresenter::open(
        folder, sessionId, ReplayContext {m_care.settings(), m_controller.postureMode()},
        m_controller.clock(), AppLocalizations(m_locale), reason);
    // The new session is opened before the old one is dropped, so a failure leaves a running
    // replay untouched.
    if (!replay)
        return false;
    // Replacing one replay by another emits no replayStopped, only replayStarted with the new id.
    m_replay.reset();
    m_replay = std::move(replay);
    connect(m_replay.get(), &ReplayPresenter::changed, this, &DashboardScreen::refreshReplay);
    m_careStrip->setActionsEnabled(false);
    m_replayBar->show();
    // m_replay is already set, so these calls draw the recorded moment. The signal follows last,
    // so its receivers find the replay fully in place.
    refreshControls();
    refreshReplay();
    emit replayStarted(sessionId);
    return true;
}

void DashboardScreen::stopReplay()
{
    // Without a replay this does nothing, so replayStopped is never emitted on its own.
    if (!m_replay)
        return;
    // Reset before the refreshes so that they take their live branches; the reading stored by
    // showReading during the replay then appears at once.
    m_replay.reset();
    m_replayBar->setLiveAlert({});
    m_replayBar->hide();
    m_careStrip->setActionsEnabled(true);
    refreshControls();
    refreshReadingArea();
    refreshCareStrip();
    emit replayStopped();
}

void DashboardScreen::refreshReplayTimeLine()
{
    std::optional<QList<ReplayTimeLineMark>> marks = m_replay->timeLineMarksIfNew(m_locale);
    // No value means the marks are unchanged, so the time line is left alone instead of being
    // rebuilt at each playback step. The caller must have checked that a replay is running.
    if (!marks)
        return;
    m_replayMarks = std::move(*marks);
    showReplayTimeLine();
}

void DashboardScreen::showReplayTimeLine()
{
    const Palette &palette = m_theme.palette();
    QList<ReplayBarMark> shown;
    // m_replayMarks keeps the kind of each mark and the colour is chosen only here, so a new theme
    // needs just this step. as_const stops the loop from detaching the shared list.
    for (const ReplayTimeLineMark &mark : std::as_const(m_replayMarks))
        shown.append(ReplayBarMark {mark.time, replayMarkColor(mark.kind, palette), mark.text});
    const SessionInfo &info = m_replay->session().info();
    m_replayBar->setTimeLine(info.start, info.end, shown);
}

// The replayed moment in every panel, the same way the live view shows a reading.
void DashboardScreen::refreshReplay()
{
    // Also reached through refreshReadingArea, which hands over to this method during a replay;
    // calling that one from here would never end.
    if (!m_replay)
        return;
    const AppLocalizations l10n(m_locale);
    const DashboardMoment moment = m_replay->moment(m_emptyReading, m_controller.historyWindow(), l10n);
    m_readingArea->refresh(moment.input, l10n);
    m_readingArea->setTrendSeries(moment.trends, moment.input.postureMode, l10n);
    if (moment.advice)
        m_careStrip->setRecommendation(moment.advice->level(), moment.advice->title(), l10n);
    else
        m_careStrip->setNoCurrentAdvice(l10n);
    refreshReplayTimeLine();
    const ReplayController &playback = m_replay->controller();
    m_replayBar->setState(playback.position(), playback.isPlaying(), playback.speed(), l10n);
    m_posturePanel->refresh(moment.input.postureMode, l10n);
    refreshBanner();
    refreshCareStrip();
}

void DashboardScreen::refreshLiveAlert()
{
    // During a replay the care strip shows recorded care, so the live patient's care and data
    // state are summed up on the replay bar instead.
    m_replayBar->setLiveAlert(
        m_replay ? ReplayPresenter::liveAlertText(m_care.status(), m_controller.hasCurrentData(),
                                                  m_controller.lastReadingTime(),
                                                  AppLocalizations(m_locale))
                 : QString());
}

ReplayController *DashboardScreen::replayController() const
{
    // Null in the live view. The controller belongs to the replay, so the pointer is valid only
    // until the replay is stopped or replaced and should not be kept.
    return m_replay ? &m_replay->controller() : nullptr;
}
