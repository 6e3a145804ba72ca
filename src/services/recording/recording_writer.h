#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

// Writes recordings on a thread of its own, which owns the only writing connection. Producers call
// the push functions from one thread (the GUI thread); they take a short lock, append to a bounded
// queue and return without ever waiting for the disk. The thread commits what is queued in one
// transaction at least every `commitInterval`, so a crash loses at most that much.
//
// Sessions are driven by the producer (startSession / endSession); the row is created with the
// session's first stored reading. When the queue is full a reading is dropped, counted against the
// session, and the session is marked lossy. After a fault nothing more is written; what was
// committed before stays. A damaged file is moved aside and replaced by a new one once.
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
    // Writes what is queued and stops the thread; later pushes are ignored.
    void stop();

    QString databasePath() const { return m_path; }

signals:
    // Emitted on the owner's thread.
    void opened();
    void faulted(RecordingFault fault, const QString &detail);
    void corruptFileReplaced(const QString &movedAsideFileName);
    // After each commit: the number of readings committed since this writer started.
    void batchCommitted(qint64 committedReadings);

private:
    struct StartSession
    {
        QString source;
        bool simulated;
    };
    struct Reading
    {
        MatReading reading;
    };
    struct Event
    {
        RecordedEvent event;
    };
    struct EndSession
    {
        QString reason;
    };
    struct Dropped
    {
        qint64 count;
    };
    struct DeleteSession
    {
        qint64 sessionId;
        SessionDeletionDone done;
    };
    using Item = std::variant<StartSession, Reading, Event, EndSession, Dropped, DeleteSession>;

    class Worker;

    bool enqueueControl(Item item);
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
    bool m_failed = false;     // set by the thread after a fault; read by producers
    std::thread m_thread;
};
