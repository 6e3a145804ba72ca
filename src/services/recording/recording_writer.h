#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_batch.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Writes recordings on a thread of its own, which owns the only writing connection. Producers call
// the push functions from one thread (the GUI thread); they take a short lock, append to a bounded
// queue and return without ever waiting for the disk. The thread commits what is queued in one
// transaction at least every `commitInterval`, so a crash loses at most that much.
//
// Sessions are driven by the producer (startSession / endSession); the row is created with the
// session's first stored reading. When the queue is full a reading is dropped, counted against the
// session, and the session is marked lossy.
//
// A fault (full disk, lock, read-only folder...) never loses what was queued: the failed batch goes
// back to the head of the queue, `faulted` is emitted, and the thread waits until retry() is
// called (the owner paces the retries on its clock). Meanwhile the queue keeps filling up to its
// bound, then drops and counts. When a retry succeeds, `recovered` is emitted; when more than a
// session gap's worth of readings was dropped meanwhile, the session ends there (`gap`) and the
// next reading starts a new one. A damaged file is moved aside and replaced by a new one once. A
// file of a newer format is never written: that fault is final.
//
// This class owns the thread, the queue and the pacing; the SQL is RecordingBatchWriter's, which
// it drives from its thread.
class RecordingWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingWriter)

public:
    // Starts the thread, which opens the database, closes sessions a crash left open and applies
    // retention relative to `now`.
    RecordingWriter(RecordingSettings settings, Timestamp now, QObject *parent = nullptr);
    // Writes what is queued, then stops the thread.
    ~RecordingWriter() override;

    void startSession(const QString &source, bool simulated);
    // False when the reading was dropped (queue full, or the writer stopped after a fault).
    bool pushReading(const MatReading &reading);
    void pushEvent(const RecordedEvent &event);
    void endSession(const QString &reason);
    // Deletes a finished session on the writer's thread, after everything queued before it is
    // written, so that the deletion never waits on the writer's lock nor the writer on it, and
    // the caller's thread never waits on the disk. `done` runs on the owner's thread. False (and
    // `done` never called) when the writer has stopped or failed.
    bool deleteSession(qint64 sessionId, SessionDeletionDone done);
    // After `faulted`: try to write again now (reopening the file if needed).
    void retry();
    // Writes what is queued (one last attempt after a fault) and stops the thread; later pushes
    // are ignored.
    void stop();

    QString databasePath() const { return m_path; }

signals:
    // Emitted on the owner's thread.
    void opened();
    // Each failed attempt; `final` when the fault is never retried (a newer file format).
    void faulted(RecordingFault fault, const QString &detail, bool final);
    // A retry after a fault wrote what was waiting.
    void recovered();
    // Retention deleted nothing at start-up because the clock looked wrong; `newest` is the
    // newest time recorded in the file.
    void retentionRefused(Timestamp newest);
    void corruptFileReplaced(const QString &movedAsideFileName);
    // After each commit: the number of readings committed since this writer started.
    void batchCommitted(qint64 committedReadings);

private:
    using Item = recording_batch::Item;
    using StartSession = recording_batch::StartSession;
    using Reading = recording_batch::Reading;
    using Event = recording_batch::Event;
    using EndSession = recording_batch::EndSession;
    using Dropped = recording_batch::Dropped;
    using DeleteSession = recording_batch::DeleteSession;

    bool enqueueControl(Item item);
    // Puts a batch that could not be written back at the head of the queue.
    void requeue(std::deque<Item> batch);
    // After a retry's attempt on a copy of the queue: drops the written items from the queue, or
    // only the deletions (answered already) when it failed.
    void settleRetry(const std::deque<Item> &batch, bool written);
    void run();

    RecordingSettings m_settings;
    Timestamp m_startedAt;
    QString m_path;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    int m_queuedReadings = 0;
    bool m_stopping = false;
    bool m_urgent = false;     // a request someone waits for is queued: write without delay
    bool m_waiting = false;    // a fault is waited out: nothing is written until retry()
    bool m_retryWanted = false;
    std::size_t m_inFlight = 0; // head items of the queue a retry is writing now
    bool m_failed = false;     // set by the thread after a final fault; read by producers
    std::thread m_thread;
};
