#pragma once

#include "models/asymmetry_gate.h"

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/replay_presenter.h"
#include "views/widgets/common/recommendation_pictures.h"
#include "views/widgets/common/theme.h"

#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Announcer;
class CareAlerts;
class CareController;
class CareStrip;
class DashboardHeader;
class DataStateBanner;
class LiveDashboardContent;
class PostureModePanel;
class QScrollArea;
class Recorder;
class RecordingBanner;
class SessionsDialog;
class ReplayBar;
class ReplayController;
class ReplayPresenter;

// The dashboard, the application's only screen: it shows the bedside's controller and care model
// (state in) and lays out the header, the posture panel and the reading area in one vertically
// scrolling page whose margins and width follow the width available. What the user asks of its
// panels (connect, simulate, log a turn, ...) goes out through the panels' signals; the app floor
// joins them to the view-models (BedsideWiring) and keeps the screen up to date through
// refresh() and showReading().
class DashboardScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    static constexpr int topMargin = 18;
    static constexpr int bottomMargin = 32;
    static constexpr int panelGap = 20;

    // `controller` and `care` must outlive the screen.
    DashboardScreen(const Theme &theme, const QLocale &locale, DashboardController &controller,
                    CareController &care, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    // The language to show in; the panels are worded afresh by the next refresh() (the
    // controller's change of language brings one).
    void setLocale(const QLocale &locale);
    QLocale locale() const { return m_locale; }

    // Everything that follows the controller and the care model, shown afresh.
    void refresh();
    // A newly published reading, shown (unless a replay is on show) and judged for asymmetry.
    void showReading(const MatReading &reading);

    DashboardController &controller() const { return m_controller; }
    const RecommendationPictures &pictures() const { return m_pictures; }

    // The reading on show: the newest published one, or the empty reading before the first.
    const MatReading &shownReading() const;

    DashboardHeader *header() const { return m_header; }
    // The page-wide notice under the header: stale data or the simulation; hidden otherwise.
    DataStateBanner *dataStateBanner() const { return m_banner; }
    // The same notice pinned above the page while the data on show is not live (simulation,
    // replay) and the banner in the page is scrolled out of view; with the page's tinted frame it
    // keeps the marking in sight at every scroll position.
    DataStateBanner *pinnedBanner() const { return m_pinnedBanner; }
    // The frame's colour while the data on show is not live; invalid while it is.
    QColor notLiveFrameColor() const { return m_frameColor; }
    static constexpr int notLiveFrameWidth = 4;
    CareStrip *careStrip() const { return m_careStrip; }
    // The repositioning view-model: its settings are the care settings to keep between runs.
    CareController &careController() const { return m_care; }
    CareAlerts *careAlerts() const { return m_careAlerts; }
    // What assistive technology is told at once: alerts, care states, data and recording faults.
    Announcer *announcer() const { return m_announcer; }
    PostureModePanel *postureModePanel() const { return m_posturePanel; }
    LiveDashboardContent *readingArea() const { return m_readingArea; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    // The column holding the header and the panels.
    QWidget *contentColumn() const { return m_contentColumn; }

    // Shows the recording's state (and its problems) under the header, offers its sessions and
    // notes. The recorder must outlive the screen.
    void setRecorder(Recorder *recorder);
    Recorder *recorder() const { return m_recorder; }
    RecordingBanner *recordingBanner() const { return m_recordingBanner; }

    // The sessions window of the recorder's data folder: opened (and raised) by the header's
    // Sessions button; none before it was first opened, or without a recorder.
    void openSessions();
    SessionsDialog *sessionsDialog() const { return m_sessionsDialog; }
    // Asks the carer for a note (the care strip's Add note); returns it, or none when cancelled.
    // Tests answer instead of the platform's input dialog.
    using NotePrompt = std::function<std::optional<QString>(QWidget *parent, const QString &title,
                                                           const QString &label, int maxLength)>;
    void setNotePrompt(NotePrompt prompt);
    std::optional<QString> askForNote();
    // The bed and patient a shift report names (from the settings).
    void setReportLabels(const QString &bed, const QString &patient);
    // Where recorded sessions are read from for replay; by default the recorder's folder.
    void setRecordingsFolder(const QString &dataDir) { m_recordingsFolder = dataDir; }
    // Shows recorded session `sessionId` in place of the live data, from its start, paused, with
    // the replay bar under the banners. False, with the live view untouched, when the session
    // cannot be read; `reason` then says why in the screen's language. The live link, the
    // recording and the live care alerts go on underneath; the care strip's buttons and the
    // posture selector are off, since they act on the patient now.
    bool startReplay(qint64 sessionId, QString *reason = nullptr);
    // Back to the live view at once, with the current live reading, history and care state.
    // Nothing happens when no replay is on.
    void stopReplay();
    bool isReplaying() const { return m_replay != nullptr; }
    // The replay on show, or none.
    ReplayController *replayController() const;
    ReplayBar *replayBar() const { return m_replayBar; }

    // The URL field's text, and what became of applying it: an invalid text is explained under
    // the field until it is edited; otherwise the field shows the URL in use.
    QString typedSocketUrl() const;
    void showAppliedSocketUrl(const QString &typed, ApplyUrlResult result);
    // The field shows the URL in use again (after Reconnect).
    void showSocketUrlInUse();

signals:
    // The user chose a language; the shell decides whether it changes anything.
    void localeChangeRequested(const QLocale &locale);
    // The user picked Replay for a recorded session in the sessions window.
    void sessionReplayRequested(qint64 sessionId);
    // A replay began (startReplay succeeded) or ended (stopReplay, or "Back to live").
    void replayStarted(qint64 sessionId);
    void replayStopped();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();
    void refreshControls();
    void refreshBanner();
    void refreshNotLiveMarking();
    void refreshReadingArea();
    void refreshRecordingBanner();
    void refreshCareStrip();
    void announceCareAlert(CareState level);
    void refreshReplay();
    void refreshReplayTimeLine();
    void showReplayTimeLine();
    void refreshLiveAlert();
    void refreshAnnouncements();

    const Theme &m_theme;
    QLocale m_locale;
    DashboardController &m_controller;
    RecommendationPictures m_pictures;
    MatReading m_emptyReading;
    std::optional<MatReading> m_latestReading;

    QScrollArea *m_scrollArea;
    QWidget *m_contentColumn;
    CareController &m_care;
    // Whether the live posture has settled, for reading temperature asymmetry.
    AsymmetryGate m_asymmetryGate;
    CareAlerts *m_careAlerts;
    Announcer *m_announcer;
    DashboardHeader *m_header;
    DataStateBanner *m_banner;
    DataStateBanner *m_pinnedBanner;
    QColor m_frameColor;
    // The typed text the URL field's invalid-URL message is about, until the text changes.
    std::optional<QString> m_invalidUrlText;
    RecordingBanner *m_recordingBanner;
    Recorder *m_recorder = nullptr;
    SessionsDialog *m_sessionsDialog = nullptr;
    NotePrompt m_notePrompt;
    QString m_reportBed;
    QString m_reportPatient;
    CareStrip *m_careStrip;
    PostureModePanel *m_posturePanel;
    LiveDashboardContent *m_readingArea;
    ReplayBar *m_replayBar;
    QString m_recordingsFolder;
    std::unique_ptr<ReplayPresenter> m_replay;
    // The time line's marks as last worded: a change of theme colours them again.
    QList<ReplayTimeLineMark> m_replayMarks;
};
