/*
 * Runs one long action at a time on recorded sessions and words its start and end as catalog keys
 * with values. Export, report and deletion become requests for startTask, except that a deletion
 * goes to the recorder while one is active. Both routes end in finish, which logs a failure and
 * emits the closing message. m_task and m_deleting together make up the busy state, and are
 * cleared before finish so that a listener can start the next action at once.
 */
#include "viewmodels/session_actions.h"

#include "core/logging/log_categories.h"
#include "services/recording/recorder.h"

#include <QDir>

SessionActionsEnabled sessionActionsEnabled(const std::optional<SessionInfo> &selected, bool busy)
{
    SessionActionsEnabled enabled;
    if (!selected)
        return enabled;
    // Replay and the range do not depend on `busy`. An ended session with no readings, while
    // nothing runs, allows everything but replay.
    enabled.replay = selected->readingCount > 0;
    // One task at a time: the window stays usable, but a second export waits for the first.
    enabled.exportCsv = !busy;
    enabled.report = !busy;
    // An open session may still grow: the writer owns it until it ends.
    enabled.remove = !selected->endReason.isEmpty() && !busy;
    enabled.range = true;
    return enabled;
}

SessionActionMessage sessionDeletionMessage(qint64 sessionId, const SessionDeletion &result)
{
    const TextParams idParam = {{QStringLiteral("id"), sessionId}};
    switch (result.outcome) {
    case SessionDeletion::Outcome::deleted:
        return {QStringLiteral("sessions_delete_done"), idParam, false, std::nullopt};
    case SessionDeletion::Outcome::refusedOpen:
        return {QStringLiteral("sessions_delete_refused"), idParam, true, std::nullopt};
    case SessionDeletion::Outcome::notFound:
        return {QStringLiteral("sessions_gone"), idParam, true, std::nullopt};
    // Only this outcome carries a RecordingError; the others are plain answers, for which finish
    // logs nothing.
    case SessionDeletion::Outcome::failed:
        break;
    }
    return {QStringLiteral("sessions_delete_failed"), idParam, true,
            RecordingError{RecordingErrorCode::changeRefused, {}, 0, result.error}};
}

SessionActionMessage sessionTaskMessage(const SessionTaskResult &result)
{
    using Kind = SessionTaskRequest::Kind;
    // A deletion reports through its own outcome, so what follows deals with exports and reports
    // alone.
    if (result.kind == Kind::deletion)
        return sessionDeletionMessage(result.sessionId, result.deletion);
    const TextParams idParam = {{QStringLiteral("id"), result.sessionId}};
    const bool exporting = result.kind == Kind::exportCsv;
    if (result.sessionGone)
        return {QStringLiteral("sessions_gone"), idParam, true, std::nullopt};
    // Asked before the error, so a cancelled task that also holds an error is told as a
    // cancellation and not as a failure.
    if (result.cancelled) {
        return {exporting ? QStringLiteral("sessions_export_cancelled")
                          : QStringLiteral("sessions_report_cancelled"),
                idParam, false, std::nullopt};
    }
    if (result.error) {
        // No id is passed here, unlike in the messages above; the failure goes along as the last
        // field.
        return {exporting ? QStringLiteral("sessions_export_failed")
                          : QStringLiteral("sessions_report_failed"),
                {},
                true,
                result.error};
    }
    // An export's target is a folder, so the message names the two files in it. A report's target
    // is shown as it is.
    if (exporting) {
        const QDir dir(result.target);
        const QString paths
            = QDir::toNativeSeparators(dir.filePath(QStringLiteral("readings.csv")))
              + QLatin1Char('\n')
              + QDir::toNativeSeparators(dir.filePath(QStringLiteral("events.csv")));
        return {QStringLiteral("sessions_export_done"),
                {{QStringLiteral("readings"), result.readingRows},
                 {QStringLiteral("events"), result.eventRows},
                 {QStringLiteral("paths"), paths}},
                false,
                std::nullopt};
    }
    return {QStringLiteral("sessions_report_done"),
            {{QStringLiteral("path"), QDir::toNativeSeparators(result.target)}},
            false,
            std::nullopt};
}

std::optional<SessionActionMessage> sessionDeletionRefusal(const SessionInfo &session,
                                                           std::optional<qint64> replayedSession)
{
    const TextParams idParam = {{QStringLiteral("id"), session.id}};
    // An empty end reason marks an open session. This comes first, so a session both open and on
    // replay is refused as open.
    if (session.endReason.isEmpty())
        return SessionActionMessage{QStringLiteral("sessions_delete_refused"), idParam, true, {}};
    // An empty optional never equals an id, so with no replay on show this refuses nothing.
    if (replayedSession == session.id) {
        return SessionActionMessage{
            QStringLiteral("sessions_delete_refused_replay"), idParam, true, {}};
    }
    return std::nullopt;
}

SessionActions::SessionActions(const QString &dataDir, Recorder *recorder, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_recorder(recorder)
{}

SessionActions::~SessionActions() = default;

bool SessionActions::recorderActive() const
{
    // m_recorder is a QPointer: it is null when no recorder was given, and becomes null if the
    // recorder is destroyed.
    return m_recorder && m_recorder->status().active;
}

bool SessionActions::startExport(qint64 sessionId, std::optional<Timestamp> from,
                                 std::optional<Timestamp> to, const QString &folder)
{
    SessionTaskRequest request;
    request.kind = SessionTaskRequest::Kind::exportCsv;
    request.sessionId = sessionId;
    request.from = from;
    request.to = to;
    request.target = folder;
    return startTask(std::move(request), QStringLiteral("sessions_export_running"));
}

bool SessionActions::startReport(SessionTaskRequest request)
{
    // The kind is set here whatever the caller filled in, as startTask does with the data folder.
    request.kind = SessionTaskRequest::Kind::report;
    return startTask(std::move(request), QStringLiteral("sessions_report_running"));
}

bool SessionActions::startDeletion(qint64 sessionId)
{
    if (isBusy())
        return false;
    // With a live recorder, its writer deletes between two of its batches: the writer never
    // waits for this deletion (a long one could otherwise make it give up and stop recording),
    // and the window never waits for the disk.
    if (recorderActive()) {
        // The deletion may finish after this object is gone; the guarded pointer then turns the
        // callback into nothing.
        QPointer<SessionActions> self(this);
        const bool queued = m_recorder->deleteSession(
            sessionId, [self, sessionId](const SessionDeletion &result) {
                if (!self)
                    return;
                self->m_deleting = false;
                self->finish(sessionDeletionMessage(sessionId, result));
            });
        // m_deleting is set once the recorder has accepted the deletion, and the callback clears
        // it, so the callback has to come after deleteSession returns. If the recorder does not
        // take it, the code goes on to a task of its own.
        if (queued) {
            m_deleting = true;
            emit started({QStringLiteral("sessions_delete_running"),
                          {{QStringLiteral("id"), sessionId}},
                          false,
                          std::nullopt},
                         false);
            return true;
        }
    }
    // No live recorder: a connection of its own on the task's thread, which waits for any other
    // program holding the file without holding the window.
    SessionTaskRequest request;
    request.kind = SessionTaskRequest::Kind::deletion;
    request.sessionId = sessionId;
    return startTask(std::move(request), QStringLiteral("sessions_delete_running"));
}

bool SessionActions::startTask(SessionTaskRequest request, const QString &runningKey)
{
    if (isBusy())
        return false;
    request.dataDir = m_dataDir;
    // Read before the request is moved into the task, as the message below still needs it.
    const qint64 id = request.sessionId;
    m_task = std::make_unique<SessionTask>(std::move(request));
    const bool cancellable = m_task->canCancel();
    connect(m_task.get(), &SessionTask::progressed, this,
            [this, cancellable](qint64 done, qint64 total) {
                emit progressed(done, total, cancellable);
            });
    // The signals are connected and `started` is emitted before the task runs, so listeners hear
    // of the start before any progress or end.
    connect(m_task.get(), &SessionTask::finished, this, &SessionActions::taskDone);
    emit started({runningKey, {{QStringLiteral("id"), id}}, false, std::nullopt}, cancellable);
    m_task->start();
    return true;
}

void SessionActions::cancel()
{
    // canCancel is false without a task, which also guards the call. The task stays in place, and
    // the object busy, until its finished signal arrives.
    if (canCancel())
        m_task->cancel();
}

void SessionActions::taskDone(const SessionTaskResult &result)
{
    // The task's thread has ended; the object goes once its signal has been delivered.
    if (m_task)
        m_task.release()->deleteLater();
    // m_task is already empty here, so isBusy is false by the time listeners get the closing
    // message.
    finish(sessionTaskMessage(result));
}

void SessionActions::finish(const SessionActionMessage &message)
{
    // The technical detail (SQLite's or the system's words) is for the log; the window says what
    // failed in the user's language.
    if (message.failure) {
        qCWarning(lcRecording, "%s: %s", qPrintable(message.key),
                  qPrintable(recordingErrorLogText(*message.failure)));
    }
    emit finished(message);
}
