#pragma once

#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"
#include "services/recording/shift_report.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

// One long piece of work on a recorded session: its CSV export, its shift report or its deletion.
struct SessionTaskRequest
{
    enum class Kind { exportCsv, report, deletion };
    Kind kind = Kind::exportCsv;
    QString dataDir;
    qint64 sessionId = 0;
    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    // The export's folder, or the report's PDF file.
    QString target;
    // The report's language, and what its repositioning figures are measured against.
    QLocale locale;
    ShiftReportCare care;
    // The report's header: the bed and patient labels.
    ShiftReportHeader header;
};

struct SessionTaskResult
{
    SessionTaskRequest::Kind kind = SessionTaskRequest::Kind::exportCsv;
    qint64 sessionId = 0;
    QString target;
    // Stopped on request: no file was written or replaced.
    bool cancelled = false;
    // The session was no longer in the folder.
    bool sessionGone = false;
    std::optional<RecordingError> error; // none on success and on a cancel
    qint64 readingRows = 0;
    qint64 eventRows = 0;
    SessionDeletion deletion; // of a deletion
};
Q_DECLARE_METATYPE(SessionTaskResult)

// Runs `request` on the calling thread, with a connection of its own to the recordings (a
// connection is never shared between threads). `progress` is asked now and then with the readings
// done and the readings in all (0 when unknown); false stops an export or a report. A deletion is
// one transaction: it is never stopped half-way.
SessionTaskResult runSessionTask(const SessionTaskRequest &request,
                                 const std::function<bool(qint64 done, qint64 total)> &progress
                                 = {});

// runSessionTask on a thread of its own, so that the window that asked for it, the live view and
// the recording go on meanwhile. Progress and the end are signalled on this object's thread.
class SessionTask final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionTask)

public:
    explicit SessionTask(SessionTaskRequest request, QObject *parent = nullptr);
    // Asks the work to stop and waits for its thread.
    ~SessionTask() override;

    void start();
    // Asks an export or a report to stop at its next step; `finished` follows with `cancelled`.
    void cancel();
    bool isRunning() const;
    bool canCancel() const { return m_request.kind != SessionTaskRequest::Kind::deletion; }
    const SessionTaskRequest &request() const { return m_request; }

signals:
    // At most about every percent, and never faster than the work's own steps.
    void progressed(qint64 done, qint64 total);
    void finished(const SessionTaskResult &result);

private:
    struct Shared;
    SessionTaskRequest m_request;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
};
