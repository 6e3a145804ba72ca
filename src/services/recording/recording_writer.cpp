/*
 * Moves recording off the caller's thread: the push functions append items to a queue under
 * m_mutex, and run() takes them in batches and hands them to a RecordingBatchWriter that lives on
 * the writing thread. The first failure puts the batch back at the head of the queue and makes the
 * thread wait. Retries then write a copy, and settleRetry() removes the items from the queue once
 * they are written. Results return to the owner as queued calls, so signals are emitted on its
 * thread.
 */
#include "services/recording/recording_writer.h"

#include "core/logging/log_categories.h"
#include "services/recording/recording_batch_writer.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace {

// Items drained from the queue in one go are written in one transaction.
constexpr int wakeAtQueuedReadings = 256;
// Events and session marks are rare; this bound only guards against a runaway producer.
constexpr int controlReserve = 4096;

} // namespace

// The path is built from m_settings because the parameter has been moved from by then. The thread
// starts in the body, when the members that run() uses are initialised.
RecordingWriter::RecordingWriter(RecordingSettings settings, Timestamp now, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_startedAt(now)
    , m_path(QDir(m_settings.dataDir).filePath(recordingFileName()))
{
    m_thread = std::thread([this] { run(); });
}

// The thread has to be joined before the members go, as it uses them, and destroying a joinable
// std::thread ends the program.
RecordingWriter::~RecordingWriter()
{
    stop();
}

void RecordingWriter::startSession(const QString &source, bool simulated)
{
    enqueueControl(StartSession {source, simulated});
}

// Only readings count towards queueCapacity; session marks, events and drop markers have their own
// bound in enqueueControl(). A reading that finds the queue full leaves its time in a marker, so
// the loss keeps its place in the order.
bool RecordingWriter::pushReading(const MatReading &reading)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping || m_failed)
        return false;
    if (m_queuedReadings >= m_settings.queueCapacity) {
        // Consecutive drops share one marker, so the queue stays bounded while the disk lags.
        const qint64 time = toMicroseconds(reading.timestamp());
        // A marker that a retry is writing now is not changed under it.
        if (m_queue.size() > m_inFlight) {
            // If a retry is writing 10 items and the queue holds just those 10, the last one is
            // already copied, and settleRetry() would erase a change to it unwritten. A new marker
            // is added instead.
            if (auto *dropped = std::get_if<Dropped>(&m_queue.back())) {
                ++dropped->count;
                dropped->lastUs = time;
                return false;
            }
        }
        m_queue.emplace_back(Dropped {1, time, time});
        return false;
    }
    m_queue.emplace_back(Reading {reading});
    ++m_queuedReadings;
    // Equality gives one wake-up as the count reaches the threshold, not one for each reading
    // after it. The lock is released first so that the woken thread does not run straight into it.
    const bool wake = m_queuedReadings == wakeAtQueuedReadings;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
    return true;
}

void RecordingWriter::pushEvent(const RecordedEvent &event)
{
    enqueueControl(Event {event});
}

void RecordingWriter::endSession(const QString &reason)
{
    enqueueControl(EndSession {reason});
}

bool RecordingWriter::deleteSession(qint64 sessionId, SessionDeletionDone done)
{
    if (!enqueueControl(DeleteSession {sessionId, std::move(done)}))
        return false;
    {
        // The user waits for it: no need to wait for the commit interval.
        std::lock_guard lock(m_mutex);
        // If the thread drains the queue between the two locks, the flag only costs one more pass
        // with an empty batch. During a fault it does not shorten the wait: the deletion stays
        // queued until the retry.
        m_urgent = true;
    }
    m_wake.notify_one();
    return true;
}

bool RecordingWriter::enqueueControl(Item item)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_failed)
        return false;
    // Counts what is not a reading, drop markers included: 5000 items with 4096 readings among
    // them leave 904 against the reserve.
    if (int(m_queue.size()) - m_queuedReadings >= controlReserve)
        return false;
    m_queue.push_back(std::move(item));
    return true;
}

void RecordingWriter::retry()
{
    {
        std::lock_guard lock(m_mutex);
        // Because the flag is kept, a call made while an attempt is still running is not lost: if
        // that attempt fails, the next one follows at once.
        m_retryWanted = true;
    }
    m_wake.notify_one();
}

// Going backwards with push_front keeps the order: batch A, B, C before a queue holding D gives A,
// B, C, D. The count is added to, not set, since producers may have pushed meanwhile; the sum can
// pass queueCapacity, and pushReading() then drops until it falls below.
void RecordingWriter::requeue(std::deque<Item> batch)
{
    std::lock_guard lock(m_mutex);
    int readings = 0;
    for (auto item = batch.rbegin(); item != batch.rend(); ++item) {
        // A deletion was answered already (it failed with the batch).
        if (std::holds_alternative<DeleteSession>(*item))
            continue;
        if (std::holds_alternative<Reading>(*item))
            ++readings;
        m_queue.push_front(std::move(*item));
    }
    m_queuedReadings += readings;
}

// Producers append only at the back, so the first m_inFlight items are still the ones copied. With
// 10 copied and 3 pushed during the attempt, a success erases 10 and leaves 3.
void RecordingWriter::settleRetry(const std::deque<Item> &batch, bool written)
{
    std::lock_guard lock(m_mutex);
    const auto inFlight = std::ptrdiff_t(m_inFlight);
    m_inFlight = 0;
    if (written) {
        const auto readings = std::count_if(batch.begin(), batch.end(), [](const Item &item) {
            return std::holds_alternative<Reading>(item);
        });
        m_queue.erase(m_queue.begin(), m_queue.begin() + inFlight);
        m_queuedReadings -= int(readings);
        return;
    }
    // The deletions were answered (failed) with the attempt; only they leave the queue.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.begin() + inFlight,
                                 [](const Item &item) {
                                     return std::holds_alternative<DeleteSession>(item);
                                 }),
                  m_queue.begin() + inFlight);
}

// The join is made without the lock, because the thread needs the mutex to finish. It blocks the
// caller until the last attempt is over. A second call finds nothing to join.
void RecordingWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void RecordingWriter::run()
{
    // The SQL side lives on this thread's stack; what it notices goes to the owner's thread.
    RecordingBatchWriter worker(
        m_settings, m_startedAt,
        {.committed =
             [this](qint64 committed) {
                 QMetaObject::invokeMethod(
                     this, [this, committed] { emit batchCommitted(committed); },
                     Qt::QueuedConnection);
             },
         .retentionRefused =
             [this](Timestamp newest) {
                 QMetaObject::invokeMethod(
                     this, [this, newest] { emit retentionRefused(newest); }, Qt::QueuedConnection);
             },
         .fileReplaced =
             [this](const QString &moved) {
                 QMetaObject::invokeMethod(
                     this, [this, moved] { emit corruptFileReplaced(moved); },
                     Qt::QueuedConnection);
             },
         .deletionDone =
             [this](const SessionDeletionDone &done, const SessionDeletion &result) {
                 // The callback and result are copied, since the references are good only during
                 // the worker's call.
                 QMetaObject::invokeMethod(
                     this, [done, result] { done(result); }, Qt::QueuedConnection);
             }});
    bool waiting = false;
    bool openedOnce = false;
    // The flag is set before the signal is queued, so after a final fault pushes are already
    // refused when the owner hears of it. m_failed is never cleared.
    auto report = [&](const RecordingWriteFailure &failure) {
        const bool final = failure.fault == RecordingFault::newerFormat;
        {
            std::lock_guard lock(m_mutex);
            (final ? m_failed : m_waiting) = true;
        }
        waiting = !final;
        qCWarning(lcRecording, "recording fault (%s): %s; %s", faultLogName(failure.fault),
                  qPrintable(failure.detail),
                  final ? "the file is left untouched" : "the writer will try again");
        QMetaObject::invokeMethod(
            this,
            [this, failure, final] { emit faulted(failure.fault, failure.detail, final); },
            Qt::QueuedConnection);
    };
    // Emitted once, by whichever attempt first succeeds; after a failed start that is a later
    // retry, and opened() then comes before recovered().
    auto announceOpened = [&] {
        if (openedOnce)
            return;
        openedOnce = true;
        QMetaObject::invokeMethod(
            this, [this] { emit opened(); }, Qt::QueuedConnection);
    };
    if (const auto failure = worker.open())
        report(*failure);
    else
        announceOpened();

    for (;;) {
        std::deque<Item> batch;
        bool stopping = false;
        bool failed = false;
        {
            std::unique_lock lock(m_mutex);
            if (waiting) {
                // Nothing is written until the owner's retry (or the stop's last attempt); the
                // queue keeps filling up to its bound meanwhile.
                m_wake.wait(lock, [this] { return m_stopping || m_retryWanted; });
            } else {
                m_wake.wait_for(lock, m_settings.commitInterval, [this] {
                    return m_stopping || m_urgent || m_queuedReadings >= wakeAtQueuedReadings;
                });
            }
            m_retryWanted = false;
            // Read under the same lock as the batch. Pushes are refused once m_stopping is set, so
            // a batch taken with it holds everything accepted, and the loop may end after this
            // pass.
            stopping = m_stopping;
            failed = m_failed;
            if (waiting) {
                // A retry writes a copy and leaves the queue in place until it succeeded, so the
                // readings held while waiting never exceed the queue's bound.
                batch = m_queue;
                m_inFlight = m_queue.size();
            } else {
                // Swapping takes the whole queue without copying it, so producers are held up only
                // briefly.
                batch.swap(m_queue);
                m_queuedReadings = 0;
            }
            m_urgent = false;
        }
        // After a final fault the batch is discarded unwritten and the thread idles until stop().
        if (failed) {
            if (stopping)
                break;
            continue;
        }
        std::optional<RecordingWriteFailure> failure;
        if (!worker.isOpen())
            failure = worker.open();
        if (!failure && !batch.empty())
            failure = worker.write(batch);
        if (waiting)
            settleRetry(batch, !failure);
        if (failure) {
            // Counted before requeue() moves the batch away.
            const auto lost = std::count_if(batch.begin(), batch.end(), [](const Item &item) {
                return std::holds_alternative<Reading>(item);
            });
            // Has to come before report(), which sets waiting; the other way round a first failure
            // would never be put back. On a retry the queue still holds the items, and putting
            // them back would double them.
            if (!waiting)
                requeue(std::move(batch));
            report(*failure);
            if (stopping) {
                qCWarning(lcRecording, "stopped with a fault: %lld queued reading(s) not written",
                          qint64(lost));
                break;
            }
            continue;
        }
        // Reached when the database is open and the batch, if there was one, is written. An empty
        // queue can therefore end a fault too.
        announceOpened();
        if (waiting) {
            waiting = false;
            {
                std::lock_guard lock(m_mutex);
                m_waiting = false;
            }
            qCInfo(lcRecording, "recording resumed after a fault");
            QMetaObject::invokeMethod(
                this, [this] { emit recovered(); }, Qt::QueuedConnection);
        }
        if (stopping)
            break;
    }
}
