#include "services/recording/recording_writer.h"

#include "services/recording/recording_codec.h"
#include "services/recording/recording_database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace {

// Items drained from the queue in one go are written in one transaction.
constexpr int wakeAtQueuedReadings = 256;
// Events and session marks are rare; this bound only guards against a runaway producer.
constexpr int controlReserve = 4096;

} // namespace

// Everything the thread touches; it lives on the thread's stack.
class RecordingWriter::Worker final
{
public:
    Worker(RecordingWriter &owner)
        : m_owner(owner)
        , m_connectionName(QStringLiteral("recording-writer-%1")
                               .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
    {}

    ~Worker() { closeConnection(); }

    bool open()
    {
        const RecordingSettings &settings = m_owner.m_settings;
        if (!recording_database::ensureDataDir(settings.dataDir)) {
            fail(RecordingFault::readOnly,
                 QStringLiteral("cannot create the folder %1").arg(settings.dataDir));
            return false;
        }
        // SQLite cannot make its log files in a folder it cannot write; say so plainly.
        if (!QFileInfo(settings.dataDir).isWritable()) {
            fail(RecordingFault::readOnly,
                 QStringLiteral("the folder %1 is read-only").arg(settings.dataDir));
            return false;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto error = openOnce();
            if (!error)
                return true;
            const RecordingFault fault = recording_database::classify(*error);
            closeConnection();
            if (fault != RecordingFault::corrupt || attempt > 0 || !replaceDamagedFile()) {
                fail(fault, error->text());
                return false;
            }
        }
        return false;
    }

    // Writes one batch; on a damaged file, replaces it and writes the batch into the new one.
    // Deletions in it run afterwards, each in its own transaction: one that fails is reported to
    // its caller and never stops the recording.
    bool write(const std::deque<Item> &batch)
    {
        const bool written = writeBatch(batch);
        for (const Item &item : batch) {
            const auto *deletion = std::get_if<DeleteSession>(&item);
            if (!deletion)
                continue;
            SessionDeletion result {SessionDeletion::Outcome::failed,
                                    QStringLiteral("recording stopped")};
            if (written && m_session.id == deletion->sessionId)
                result = {SessionDeletion::Outcome::refusedOpen, {}};
            else if (written)
                result = deleteRecordedSession(m_db, deletion->sessionId,
                                               m_owner.m_settings.busyTimeout);
            QMetaObject::invokeMethod(
                &m_owner, [done = deletion->done, result] { done(result); },
                Qt::QueuedConnection);
        }
        return written;
    }

    bool writeBatch(const std::deque<Item> &batch)
    {
        const SessionState before = m_session;
        auto error = writeOnce(batch);
        if (error && recording_database::classify(*error) == RecordingFault::corrupt
            && !m_replacedOnce) {
            closeConnection();
            if (replaceDamagedFile()) {
                if (auto reopened = openOnce()) {
                    error = reopened;
                } else {
                    m_session = before;
                    // The session's earlier readings stayed in the damaged file.
                    m_session.id.reset();
                    m_session.lossy = m_session.wanted.has_value();
                    error = writeOnce(batch);
                }
            }
        }
        if (error) {
            fail(recording_database::classify(*error), error->text());
            return false;
        }
        return true;
    }

private:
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
    };
    struct Delta
    {
        qint64 readings = 0;
        qint64 dropped = 0;
        qint64 lastTimeUs = 0;
        bool any = false;
    };

    std::optional<QSqlError> openOnce()
    {
        const QString path = m_owner.m_path;
        if (!recording_database::ensurePrivateFile(path)) {
            return QSqlError(QStringLiteral("open"),
                             QStringLiteral("cannot create %1").arg(path),
                             QSqlError::ConnectionError, QStringLiteral("8"));
        }
        m_db = recording_database::addConnection(m_connectionName, path, false);
        if (!m_db.open())
            return m_db.lastError();
        if (auto error = recording_database::prepareForWriting(m_db, m_owner.m_settings))
            return error;
        if (auto error = closeInterruptedSessions())
            return error;
        if (auto error = applyRetention())
            return error;
        return prepareStatements();
    }

    std::optional<QSqlError> closeInterruptedSessions()
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("UPDATE sessions SET end_reason = :reason "
                                     "WHERE end_reason IS NULL"));
        query.bindValue(QStringLiteral(":reason"), QStringLiteral("interrupted"));
        if (!query.exec())
            return query.lastError();
        return std::nullopt;
    }

    std::optional<QSqlError> applyRetention()
    {
        const RecordingSettings &settings = m_owner.m_settings;
        const qint64 now = toMicroseconds(m_owner.m_startedAt);
        const qint64 cutoff = now - std::chrono::microseconds(settings.retention).count();
        const qint64 simulatedCutoff =
            now - std::chrono::microseconds(settings.simulatedRetention).count();
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral(
            "DELETE FROM sessions WHERE end_us < :cutoff OR (simulated = 1 AND end_us < :sim)"));
        query.bindValue(QStringLiteral(":cutoff"), cutoff);
        query.bindValue(QStringLiteral(":sim"), simulatedCutoff);
        if (!query.exec())
            return query.lastError();
        // Events recorded while no session was open follow the longer period.
        QSqlQuery events(m_db);
        events.prepare(QStringLiteral(
            "DELETE FROM events WHERE session_id IS NULL AND time_us < :cutoff"));
        events.bindValue(QStringLiteral(":cutoff"), cutoff);
        if (!events.exec())
            return events.lastError();
        return std::nullopt;
    }

    std::optional<QSqlError> prepareStatements()
    {
        m_insertReading = QSqlQuery(m_db);
        m_insertSession = QSqlQuery(m_db);
        m_updateSession = QSqlQuery(m_db);
        m_insertEvent = QSqlQuery(m_db);
        m_endSession = QSqlQuery(m_db);
        const std::pair<QSqlQuery *, QString> statements[] = {
            {&m_insertReading,
             QStringLiteral("INSERT INTO readings (session_id, time_us, cells, temps, flags) "
                            "VALUES (?, ?, ?, ?, ?)")},
            {&m_insertSession,
             QStringLiteral("INSERT INTO sessions (source, simulated, start_us, end_us, lossy) "
                            "VALUES (?, ?, ?, ?, ?)")},
            {&m_updateSession,
             QStringLiteral("UPDATE sessions SET end_us = max(end_us, ?), "
                            "reading_count = reading_count + ?, "
                            "dropped_count = dropped_count + ?, lossy = max(lossy, ?) "
                            "WHERE id = ?")},
            {&m_insertEvent,
             QStringLiteral("INSERT INTO events (session_id, time_us, kind, details) "
                            "VALUES (?, ?, ?, ?)")},
            {&m_endSession, QStringLiteral("UPDATE sessions SET end_reason = ? WHERE id = ?")},
        };
        for (const auto &[query, sql] : statements) {
            if (!query->prepare(sql))
                return query->lastError();
        }
        return std::nullopt;
    }

    std::optional<QSqlError> writeOnce(const std::deque<Item> &batch)
    {
        if (!m_db.transaction())
            return m_db.lastError();
        Delta delta;
        qint64 written = 0;
        std::optional<QSqlError> error;
        for (const Item &item : batch) {
            if (const auto *reading = std::get_if<Reading>(&item)) {
                error = insertReading(reading->reading, delta);
                if (!error)
                    ++written;
            } else if (const auto *start = std::get_if<StartSession>(&item)) {
                error = finishSession(delta, QStringLiteral("source_change"));
                m_session = SessionState {Wanted {start->source, start->simulated}, {}, false, 0};
            } else if (const auto *end = std::get_if<EndSession>(&item)) {
                error = finishSession(delta, end->reason);
                m_session = SessionState {};
            } else if (const auto *dropped = std::get_if<Dropped>(&item)) {
                m_session.lossy = true;
                if (m_session.id) {
                    delta.dropped += dropped->count;
                    delta.any = true;
                } else {
                    m_session.pendingDropped += dropped->count;
                }
            } else if (const auto *event = std::get_if<Event>(&item)) {
                error = insertEvent(event->event);
            }
            if (error)
                break;
        }
        if (!error)
            error = flushDelta(delta);
        if (!error && !m_db.commit())
            error = m_db.lastError();
        if (error) {
            m_db.rollback();
            return error;
        }
        m_committed += written;
        const qint64 committed = m_committed;
        QMetaObject::invokeMethod(
            &m_owner, [owner = &m_owner, committed] { emit owner->batchCommitted(committed); },
            Qt::QueuedConnection);
        return std::nullopt;
    }

    std::optional<QSqlError> insertReading(const MatReading &reading, Delta &delta)
    {
        const auto cells = recording_codec::packCells(reading.pressures());
        const auto temps = recording_codec::packTemperatures(reading.temperatures());
        const auto flags = recording_codec::packFlags(reading.ntcValid(), reading.isSimulated());
        if (!m_session.wanted || !cells || !temps || !flags)
            return std::nullopt; // not a reading of a session, or not a well-formed one
        qint64 time = toMicroseconds(reading.timestamp());
        if (!m_session.id) {
            m_insertSession.addBindValue(m_session.wanted->source);
            m_insertSession.addBindValue(m_session.wanted->simulated ? 1 : 0);
            m_insertSession.addBindValue(time);
            m_insertSession.addBindValue(time);
            m_insertSession.addBindValue(m_session.lossy ? 1 : 0);
            if (!m_insertSession.exec())
                return m_insertSession.lastError();
            m_session.id = m_insertSession.lastInsertId().toLongLong();
            delta = Delta {};
            delta.dropped = m_session.pendingDropped;
            m_session.pendingDropped = 0;
        }
        // Two readings of one session never share a microsecond; should a clock step make them,
        // the later one moves on by a microsecond instead of being lost.
        for (int attempt = 0;; ++attempt) {
            m_insertReading.addBindValue(*m_session.id);
            m_insertReading.addBindValue(time);
            m_insertReading.addBindValue(*cells);
            m_insertReading.addBindValue(*temps);
            m_insertReading.addBindValue(*flags);
            if (m_insertReading.exec())
                break;
            const QSqlError error = m_insertReading.lastError();
            if (error.nativeErrorCode() != QLatin1String("19") || attempt >= 16)
                return error;
            ++time;
        }
        ++delta.readings;
        delta.lastTimeUs = std::max(delta.lastTimeUs, time);
        delta.any = true;
        return std::nullopt;
    }

    std::optional<QSqlError> insertEvent(const RecordedEvent &event)
    {
        m_insertEvent.addBindValue(m_session.id ? QVariant(*m_session.id) : QVariant());
        m_insertEvent.addBindValue(toMicroseconds(event.time));
        m_insertEvent.addBindValue(event.kind);
        // A null QString binds as SQL NULL, which the NOT NULL column refuses: an event without
        // details (a logged turn, a link lost without an error text) would stop recording.
        m_insertEvent.addBindValue(event.details.isNull() ? QStringLiteral("") : event.details);
        if (!m_insertEvent.exec())
            return m_insertEvent.lastError();
        return std::nullopt;
    }

    std::optional<QSqlError> flushDelta(Delta &delta)
    {
        if (!m_session.id || (!delta.any && !m_session.lossy))
            return std::nullopt;
        m_updateSession.addBindValue(delta.lastTimeUs);
        m_updateSession.addBindValue(delta.readings);
        m_updateSession.addBindValue(delta.dropped);
        m_updateSession.addBindValue(m_session.lossy ? 1 : 0);
        m_updateSession.addBindValue(*m_session.id);
        if (!m_updateSession.exec())
            return m_updateSession.lastError();
        delta = Delta {};
        return std::nullopt;
    }

    std::optional<QSqlError> finishSession(Delta &delta, const QString &reason)
    {
        if (auto error = flushDelta(delta))
            return error;
        if (!m_session.id)
            return std::nullopt;
        m_endSession.addBindValue(reason);
        m_endSession.addBindValue(*m_session.id);
        if (!m_endSession.exec())
            return m_endSession.lastError();
        return std::nullopt;
    }

    bool replaceDamagedFile()
    {
        m_replacedOnce = true;
        const QString moved = recording_database::moveAside(
            m_owner.m_path,
            QDateTime::fromMSecsSinceEpoch(toMicroseconds(m_owner.m_startedAt) / 1000));
        if (moved.isEmpty())
            return false;
        QMetaObject::invokeMethod(
            &m_owner, [owner = &m_owner, moved] { emit owner->corruptFileReplaced(moved); },
            Qt::QueuedConnection);
        return true;
    }

    void fail(RecordingFault fault, const QString &detail)
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_failed = true;
        }
        QMetaObject::invokeMethod(
            &m_owner, [owner = &m_owner, fault, detail] { emit owner->faulted(fault, detail); },
            Qt::QueuedConnection);
    }

    void closeConnection()
    {
        if (!m_db.isValid())
            return;
        for (QSqlQuery *query :
             {&m_insertReading, &m_insertSession, &m_updateSession, &m_insertEvent, &m_endSession})
            *query = QSqlQuery();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    RecordingWriter &m_owner;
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
};

RecordingWriter::RecordingWriter(RecordingSettings settings, Timestamp now, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_startedAt(now)
    , m_path(QDir(m_settings.dataDir).filePath(recordingFileName()))
{
    m_thread = std::thread([this] { run(); });
}

RecordingWriter::~RecordingWriter()
{
    stop();
}

void RecordingWriter::startSession(const QString &source, bool simulated)
{
    enqueueControl(StartSession {source, simulated});
}

bool RecordingWriter::pushReading(const MatReading &reading)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping || m_failed)
        return false;
    if (m_queuedReadings >= m_settings.queueCapacity) {
        // Consecutive drops share one marker, so the queue stays bounded while the disk lags.
        if (!m_queue.empty()) {
            if (auto *dropped = std::get_if<Dropped>(&m_queue.back())) {
                ++dropped->count;
                return false;
            }
        }
        m_queue.emplace_back(Dropped {1});
        return false;
    }
    m_queue.emplace_back(Reading {reading});
    ++m_queuedReadings;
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
    if (int(m_queue.size()) - m_queuedReadings >= controlReserve)
        return false;
    m_queue.push_back(std::move(item));
    return true;
}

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
    Worker worker(*this);
    const bool ok = worker.open();
    if (ok) {
        QMetaObject::invokeMethod(
            this, [this] { emit opened(); }, Qt::QueuedConnection);
    }
    bool failed = !ok;
    for (;;) {
        std::deque<Item> batch;
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, m_settings.commitInterval, [this] {
                return m_stopping || m_urgent || m_queuedReadings >= wakeAtQueuedReadings;
            });
            batch.swap(m_queue);
            m_urgent = false;
            m_queuedReadings = 0;
            stopping = m_stopping;
        }
        if (!failed && !batch.empty())
            failed = !worker.write(batch);
        if (stopping)
            break;
    }
}
