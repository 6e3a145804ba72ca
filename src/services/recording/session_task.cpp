/*
 * Carries out an export, a report or a deletion on a recorded session, either directly or on a
 * background thread. runSessionTask does the work and folds the different outcomes into one
 * result, while SessionTask wraps it in a thread. A cancel flag travels to the worker and is read
 * at its progress calls; progress and the result travel back through queued calls to the object's
 * own thread. A SessionTask runs once, so further work needs a new object.
 */
#include "services/recording/session_task.h"

#include "core/localization/app_localizations.h"
#include "services/recording/csv_export.h"
#include "services/recording/recording_reader.h"
#include "services/recording/session_report_file.h"

#include <QThread>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Niceness of a task's thread (Linux gives each thread its own).
constexpr int backgroundNiceness = 10;

} // namespace

SessionTaskResult runSessionTask(const SessionTaskRequest &request,
                                 const std::function<bool(qint64 done, qint64 total)> &progress)
{
    SessionTaskResult result;
    result.kind = request.kind;
    result.sessionId = request.sessionId;
    result.target = request.target;
    auto keepGoing = [&progress](qint64 done, qint64 total) {
        return !progress || progress(done, total);
    };

    // Handled before a reader is opened. The progress call announces the start with an unknown
    // total, and its answer is ignored because a deletion is not stopped.
    if (request.kind == SessionTaskRequest::Kind::deletion) {
        keepGoing(0, 0);
        result.deletion = deleteRecordedSession(request.dataDir, request.sessionId);
        // A refused open session sets neither sessionGone nor error, so callers must look at
        // deletion.outcome to notice it.
        result.sessionGone = result.deletion.outcome == SessionDeletion::Outcome::notFound;
        if (result.deletion.outcome == SessionDeletion::Outcome::failed)
            result.error = RecordingError {RecordingErrorCode::changeRefused, {}, 0,
                                           result.deletion.error};
        return result;
    }

    RecordingReader reader(request.dataDir);
    // Read again here: the session may have grown, or gone, since the window listed it.
    const std::optional<SessionInfo> session = reader.session(request.sessionId);
    if (!session) {
        // The session counts as gone only if the reader is usable; otherwise nothing is known
        // about it. The reader's own error, if there is one, takes the place of sessionNotFound.
        result.sessionGone = reader.isUsable();
        result.error = reader.error().value_or(
            RecordingError {RecordingErrorCode::sessionNotFound, {}, 0, {}});
        return result;
    }
    // A negative count becomes 0, which progress takes as an unknown total.
    const qint64 total = std::max<qint64>(0, reader.readingCount(session->id, request.from,
                                                                 request.to));
    // Asked before the target is touched, so a stop at this point leaves nothing to clean up.
    if (!keepGoing(0, total)) {
        result.cancelled = true;
        return result;
    }
    if (request.kind == SessionTaskRequest::Kind::exportCsv) {
        const CsvExportResult exported
            = exportSessionCsv(reader, *session, request.target, request.from, request.to,
                               [&](qint64 rows) { return keepGoing(rows, total); });
        result.cancelled = exported.cancelled;
        result.error = exported.error;
        result.readingRows = exported.readingRows;
        result.eventRows = exported.eventRows;
        return result;
    }
    // The report's last question comes with -1, which is passed on as the total: with 5000
    // readings, progress receives 5000 of 5000.
    const ReportFileResult written = writeShiftReportFile(
        reader, *session, request.target, AppLocalizations(request.locale), request.from,
        request.to, request.care, [&](qint64 read) { return keepGoing(read < 0 ? total : read, total); },
        request.header);
    result.cancelled = written.cancelled;
    result.error = written.error;
    return result;
}

// Held by both the task and its thread. The flag is atomic because one thread sets it while the
// other reads it. The result needs no lock: the worker fills it before its thread finishes, and it
// is read after that.
struct SessionTask::Shared
{
    std::atomic<bool> cancelRequested {false};
    SessionTaskResult result;
};

SessionTask::SessionTask(SessionTaskRequest request, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<SessionTaskResult>();
}

// The worker's function uses this object, so the destructor must not return before the thread has
// ended. A deletion cannot be cancelled and is waited for until it is done.
SessionTask::~SessionTask()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void SessionTask::start()
{
    // The thread object is kept after it finishes, so a second start does nothing, even when the
    // work is over.
    if (m_thread)
        return;
    const std::shared_ptr<Shared> shared = m_shared;
    const SessionTaskRequest request = m_request;
    m_thread.reset(QThread::create([this, shared, request] {
        // Behind the window's thread and the recorder's when the machine is busy: the bedside
        // comes first, the export can wait a little.
        ::setpriority(PRIO_PROCESS, pid_t(::gettid()), backgroundNiceness);
        qint64 lastShown = -1;
        shared->result = runSessionTask(request, [&](qint64 done, qint64 total) {
            // About every percent: the bar moves smoothly and the window is not flooded.
            const qint64 step = std::max<qint64>(1, total / 100);
            // The first call and the last are let through whatever the step. With 5000 readings
            // the step is 50; below 200 it is 1.
            if (lastShown < 0 || done - lastShown >= step || done == total) {
                lastShown = done;
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit progressed(done, total); },
                    Qt::QueuedConnection);
            }
            return !shared->cancelRequested.load();
        });
    }));
    m_thread->setObjectName(QStringLiteral("session-task"));
    // The thread emits its signal from the worker, and this object as context makes Qt queue the
    // call to its own thread, where the result is then complete.
    connect(m_thread.get(), &QThread::finished, this,
            [this] { emit finished(m_shared->result); });
    m_thread->start(QThread::LowPriority);
}

// Just sets the flag; the worker sees it at its next progress call, so work may go on for a while
// after this returns.
void SessionTask::cancel()
{
    if (canCancel())
        m_shared->cancelRequested.store(true);
}

// False before start as well as after the end, and it can already be false while the queued
// finished signal is still on its way.
bool SessionTask::isRunning() const
{
    return m_thread && !m_thread->isFinished();
}
