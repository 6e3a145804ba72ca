#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "services/recording/recording_types.h"
#include "core/localization/app_localizations.h"
#include "services/recording/session_list.h"
#include "viewmodels/session_actions.h"

#include <QDialog>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QThread;
class QPushButton;
class QTableView;
class Recorder;
class RecordingReader;
class SessionsTableModel;

// The recorded sessions of a data folder, newest first (a heading sorts by its column), with what
// can be done with one: replay it,
// export it as CSV, write its shift report, delete it. Non-modal: the dashboard stays live beside
// it. Reads the folder afresh when shown, after each action, on Refresh and, with a live
// recorder, by itself as sessions start, grow and end; never holds the recordings file open
// between reads.
//
// A thin view: the list is a SessionsTableModel and the actions are SessionActions. Export,
// report and delete run on a thread of their own (one at a time), with a progress bar and Cancel:
// the window, the live view and the recording go on meanwhile. A cancelled export or report leaves
// no file behind and replaces none. What an action says, failures included, is worded here in the
// window's language, and follows a change of it.
class SessionsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionsDialog)

public:
    static constexpr std::chrono::milliseconds autoRefreshInterval {1000};

    // The questions the dialog asks; the defaults are the platform's file and message dialogs.
    // Tests answer them instead.
    struct Prompts
    {
        // A folder, or empty when cancelled.
        std::function<QString(QWidget *parent, const QString &title)> chooseFolder;
        // A file to write, or empty when cancelled.
        std::function<QString(QWidget *parent, const QString &title, const QString &suggested,
                              const QString &filter)>
            chooseSaveFile;
        std::function<bool(QWidget *parent, const QString &title, const QString &question)>
            confirm;
    };

    // `recorder`, when given, is the live recorder writing into `dataDir`: its session shows as
    // being recorded. It must outlive the dialog.
    SessionsDialog(const QString &dataDir, const QLocale &locale, Recorder *recorder = nullptr,
                   QWidget *parent = nullptr);
    ~SessionsDialog() override;

    void setPrompts(Prompts prompts);
    void setLocale(const QLocale &locale);
    // The care plan the report's adherence figures are measured against, and the posture mode
    // assumed where a session recorded no change of mode.
    void setCareSettings(const RepositionSettings &settings, PatientPostureMode posture);
    // The bed and patient the report's header names (from the settings).
    void setReportLabels(const QString &bed, const QString &patient);

    QString dataDir() const { return m_dataDir; }
    // Reads the sessions again, keeping the selection when the session is still there.
    void refresh();

    std::optional<qint64> selectedSessionId() const;
    bool selectSession(qint64 id);
    // The outcome of the last action, in words (success or error), and whether it was an error.
    QString messageText() const;
    bool isMessageError() const { return m_messageIsError; }
    // A deletion is under way on the recorder's thread; the list is read again when it is done.
    bool isDeleting() const { return m_actions->isDeleting(); }
    // An export, a report or a deletion is under way; the other actions wait for it.
    bool isBusy() const { return m_actions->isBusy(); }
    // Stops the export or report under way (a deletion cannot be stopped half-way).
    void cancelTask();

    QTableView *table() const { return m_table; }
    SessionsTableModel *model() const { return m_model; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *replayButton() const { return m_replay; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *reportButton() const { return m_report; }
    QPushButton *deleteButton() const { return m_delete; }
    QCheckBox *rangeCheck() const { return m_rangeCheck; }
    QDateTimeEdit *rangeFrom() const { return m_from; }
    QDateTimeEdit *rangeTo() const { return m_to; }
    QLabel *spaceLabel() const { return m_space; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The session on show in the dashboard's replay, if any: it cannot be deleted meanwhile.
    void setReplayedSession(std::optional<qint64> sessionId);
    // The dashboard could not replay the chosen session; `reason` says why.
    void showReplayRefused(const QString &reason);

    void replaySelected();
    void exportSelected();
    void reportSelected();
    void deleteSelected();

signals:
    // The user asked to replay the session.
    void replayRequested(qint64 sessionId);
    // An export, a report or a deletion ended (done, failed or cancelled); its words are shown.
    void taskFinished();
    // The gaps of ended sessions were counted (in the background) and are now named in the list.
    void gapsUpdated();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void updateActions();
    void updateRange();
    // A catalog text (kept as key and values: it follows a change of language), or a finished one.
    void showMessage(const QString &key, const TextParams &params, bool error);
    void showMessage(const SessionActionMessage &message);
    void showMessageText(const QString &text, bool error);
    // The message in the window's language; a failure is worded as its `{error}` value.
    QString messageWords(const SessionActionMessage &message) const;
    void styleMessage();
    void actionStarted(const SessionActionMessage &message, bool cancellable);
    void actionFinished(const SessionActionMessage &message);
    std::optional<SessionInfo> selectedSession() const;
    // The range chosen, or none for the whole session; false when the range is backwards.
    bool chosenRange(std::optional<Timestamp> &from, std::optional<Timestamp> &to);
    // chosenRange for an export or a report: a backwards range is said, and false returned.
    bool rangeForAction(std::optional<Timestamp> &from, std::optional<Timestamp> &to,
                        const AppLocalizations &l10n);
    void countGaps(const QList<qint64> &sessionIds);
    void gapsCounted(const QHash<qint64, SessionGaps> &gaps);
    // The bar and Cancel while a task runs; `total` 0 for a bar that only says "busy".
    void showProgress(qint64 done, qint64 total, bool cancellable);
    void hideProgress();
    bool recorderActive() const;

    QString m_dataDir;
    QLocale m_locale;
    QPointer<Recorder> m_recorder;
    Prompts m_prompts;
    RepositionSettings m_careSettings;
    PatientPostureMode m_posture = PatientPostureMode::supine;
    QString m_bedLabel;
    QString m_patientLabel;
    // The session the range fields were set for: a refresh keeps the user's range for it.
    std::optional<qint64> m_rangeSession;
    std::optional<RecordingError> m_readError;
    // The list is being read again: the selection is put back, and the actions follow it once.
    bool m_refreshing = false;
    bool m_messageIsError = false;
    // The message on show, when it came from the catalog: reworded on a change of language.
    std::optional<SessionActionMessage> m_shownMessage;
    std::optional<qint64> m_replayedSession;
    QTimer m_autoRefresh;
    // Counting the gaps of ended sessions, on a thread with a connection of its own.
    std::unique_ptr<QThread> m_gapCounter;
    std::shared_ptr<std::atomic<bool>> m_stopGapCounting;
    // The export, report or deletion under way.
    SessionActions *m_actions;
    SessionsTableModel *m_model;

    QLabel *m_folder;
    QLabel *m_space;
    QTableView *m_table;
    QLabel *m_empty;
    QCheckBox *m_rangeCheck;
    QLabel *m_fromLabel;
    QLabel *m_toLabel;
    QDateTimeEdit *m_from;
    QDateTimeEdit *m_to;
    QLabel *m_message;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QPushButton *m_refresh;
    QPushButton *m_replay;
    QPushButton *m_export;
    QPushButton *m_report;
    QPushButton *m_delete;
    QPushButton *m_close;
};
