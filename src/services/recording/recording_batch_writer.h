#pragma once

#include "services/recording/recording_batch.h"
#include "services/recording/recording_types.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>

// Why a write failed: the fault decides what happens next; `detail` is SQLite's own text, for the
// log only.
struct RecordingWriteFailure
{
    RecordingFault fault = RecordingFault::other;
    QString detail;
};

// The recordings file as its one writer sees it, on the calling thread and without any waiting of
// its own: open the file (creating or migrating the schema, and the first time closing sessions a
// crash left open and applying retention), then write batches, each in one transaction. A batch
// that fails leaves nothing of itself in the file, the session where it was before it, and the
// connection closed, so that the next open() and write() start afresh with the same batch. A
// damaged file is moved aside and replaced by a new one, once. RecordingWriter drives it from its
// thread; tests drive it directly.
class RecordingBatchWriter final
{
    Q_DISABLE_COPY_MOVE(RecordingBatchWriter)

public:
    // What happened besides the batch itself, told on the calling thread.
    struct Notices
    {
        // After each commit: the readings committed since this writer was made.
        std::function<void(qint64 committedReadings)> committed;
        // Retention deleted nothing because the clock looked wrong; the newest time recorded.
        std::function<void(Timestamp newest)> retentionRefused;
        // A damaged file was moved aside under this name and a new one made.
        std::function<void(const QString &movedAsideFileName)> fileReplaced;
        // A deletion of the batch ended; `done` is the caller's, to be told `result`.
        std::function<void(const SessionDeletionDone &done, const SessionDeletion &result)>
            deletionDone;
    };

    // `startedAt` is the time retention is measured from and the damaged file's name is stamped
    // with.
    RecordingBatchWriter(RecordingSettings settings, Timestamp startedAt, Notices notices = {});
    ~RecordingBatchWriter();

    QString databasePath() const { return m_path; }
    bool isOpen() const { return m_db.isValid() && m_db.isOpen(); }

    std::optional<RecordingWriteFailure> open();
    // Writes one batch; on a damaged file, replaces it and writes the batch into the new one.
    // Deletions in it run afterwards, each in its own transaction: one that fails is told to its
    // caller and never fails the batch.
    std::optional<RecordingWriteFailure> write(const recording_batch::Batch &batch);
    void close();

private:
    struct Delta
    {
        qint64 readings = 0;
        qint64 dropped = 0;
        qint64 lastTimeUs = 0;
        bool any = false;
        bool sessionStarted = false; // the session's row was made in this batch
        bool lossyStored = false;    // `lossy` as the row holds it
    };
    struct Wanted
    {
        QString source;
        bool simulated;
    };
    struct SessionState
    {
        std::optional<Wanted> wanted;
        std::optional<qint64> id;
        bool lossy = false;
        qint64 pendingDropped = 0;
        qint64 lastStoredUs = 0; // time of the session's last stored reading
        bool droppedSinceStored = false;
        // Readings committed but not yet in the session row, and commits since it was written.
        Delta unflushed;
        int commitsSinceRowUpdate = 0;
    };

    std::optional<RecordingWriteFailure> writeBatch(const recording_batch::Batch &batch);
    std::optional<QSqlError> openOnce();
    std::optional<QSqlError> closeInterruptedSessions();
    std::optional<QSqlError> applyRetention();
    std::optional<QSqlError> prepareStatements();
    std::optional<QSqlError> writeOnce(const recording_batch::Batch &batch);
    std::optional<QSqlError> insertReading(const MatReading &reading, Delta &delta);
    std::optional<QSqlError> insertEvent(const RecordedEvent &event);
    std::optional<QSqlError> flushDelta(Delta &delta);
    std::optional<QSqlError> finishSession(Delta &delta, const QString &reason);
    bool replaceDamagedFile();

    const RecordingSettings m_settings;
    const Timestamp m_startedAt;
    const QString m_path;
    const Notices m_notices;
    const QString m_connectionName;
    QSqlDatabase m_db;
    QSqlQuery m_insertReading;
    QSqlQuery m_insertSession;
    QSqlQuery m_updateSession;
    QSqlQuery m_insertEvent;
    QSqlQuery m_endSession;
    SessionState m_session;
    qint64 m_committed = 0;
    bool m_replacedOnce = false;
    bool m_housekeepingDone = false;
};
