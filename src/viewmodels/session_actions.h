#pragma once

#include "core/localization/app_localizations.h"
#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"
#include "services/recording/session_task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Recorder;

// Which of the sessions window's actions the selected session allows now.
struct SessionActionsEnabled
{
    bool replay = false;    // it has readings to replay
    bool exportCsv = false; // nothing else is under way
    bool report = false;
    bool remove = false; // it has ended (the writer owns an open one) and nothing is under way
    bool range = false;  // a time range can be chosen

    bool operator==(const SessionActionsEnabled &) const = default;
};
SessionActionsEnabled sessionActionsEnabled(const std::optional<SessionInfo> &selected, bool busy);

// What an action says when it starts or ends: a catalog key with its values, whether it is an
// error, and the failure behind it, which the view puts into words as the `{error}` value. Kept as
// key and values so that it follows a change of language.
struct SessionActionMessage
{
    QString key;
    TextParams params;
    bool error = false;
    std::optional<RecordingError> failure;
};
Q_DECLARE_METATYPE(SessionActionMessage)

// The words of an export's, a report's or a deletion's end.
SessionActionMessage sessionTaskMessage(const SessionTaskResult &result);
SessionActionMessage sessionDeletionMessage(qint64 sessionId, const SessionDeletion &result);
// Why `session` may not be deleted now (it is open, or on show in the replay), if it may not.
std::optional<SessionActionMessage> sessionDeletionRefusal(const SessionInfo &session,
                                                           std::optional<qint64> replayedSession);

// The long actions on recorded sessions of one data folder: CSV export, shift report and deletion,
// one at a time, on a thread of their own (a deletion with a live recorder goes to its writer),
// so that the window, the live view and the recording go on meanwhile. A failure is logged with
// its technical detail; the message carries only its code and facts.
class SessionActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionActions)

public:
    // `recorder`, when given, is the live recorder writing into `dataDir`; it must outlive this.
    SessionActions(const QString &dataDir, Recorder *recorder, QObject *parent = nullptr);
    ~SessionActions() override;

    QString dataDir() const { return m_dataDir; }
    // This program records into the folder now: its open session is the one being recorded.
    bool recorderActive() const;
    bool isDeleting() const { return m_deleting; }
    bool isBusy() const { return m_deleting || m_task != nullptr; }
    // An export or a report is under way (a deletion is never stopped half-way).
    bool canCancel() const { return m_task && m_task->canCancel(); }

    // False (and nothing started) while another action is under way.
    bool startExport(qint64 sessionId, std::optional<Timestamp> from, std::optional<Timestamp> to,
                     const QString &folder);
    bool startReport(SessionTaskRequest request);
    bool startDeletion(qint64 sessionId);
    // Asks the export or report under way to stop; `finished` follows once it has cleaned up.
    void cancel();

signals:
    // An action began: its words, and whether it can be cancelled.
    void started(const SessionActionMessage &message, bool cancellable);
    // `total` 0 while the amount of work is unknown.
    void progressed(qint64 done, qint64 total, bool cancellable);
    void finished(const SessionActionMessage &message);

private:
    bool startTask(SessionTaskRequest request, const QString &runningKey);
    void taskDone(const SessionTaskResult &result);
    void finish(const SessionActionMessage &message);

    QString m_dataDir;
    QPointer<Recorder> m_recorder;
    bool m_deleting = false;
    std::unique_ptr<SessionTask> m_task;
};
