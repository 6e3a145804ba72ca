#include "services/recording/recording_batch_writer.h"

#include "core/logging/log_categories.h"
#include "services/recording/recording_codec.h"
#include "services/recording/recording_database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace {

QString isoUtc(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch(us / 1000, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

} // namespace

RecordingBatchWriter::RecordingBatchWriter(RecordingSettings settings, Timestamp startedAt,
                                           Notices notices)
    : m_settings(std::move(settings))
    , m_startedAt(startedAt)
    , m_path(QDir(m_settings.dataDir).filePath(recordingFileName()))
    , m_notices(std::move(notices))
    , m_connectionName(QStringLiteral("recording-writer-%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{}

RecordingBatchWriter::~RecordingBatchWriter()
{
    close();
}

// Opens the file (the first time also closing sessions a crash left open and applying
// retention); replaces a damaged file once.
std::optional<RecordingWriteFailure> RecordingBatchWriter::open()
{
    const RecordingSettings &settings = m_settings;
    if (!recording_database::ensureDataDir(settings.dataDir))
        return RecordingWriteFailure{
            RecordingFault::readOnly,
            QStringLiteral("cannot create the folder %1").arg(settings.dataDir)};
    // SQLite cannot make its log files in a folder it cannot write; say so plainly.
    if (!QFileInfo(settings.dataDir).isWritable())
        return RecordingWriteFailure{
            RecordingFault::readOnly,
            QStringLiteral("the folder %1 is read-only").arg(settings.dataDir)};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto error = openOnce();
        if (!error)
            return std::nullopt;
        const RecordingFault fault = recording_database::classify(*error);
        close();
        if (fault != RecordingFault::corrupt || attempt > 0 || m_replacedOnce
            || !replaceDamagedFile())
            return RecordingWriteFailure{fault, error->text()};
    }
    return RecordingWriteFailure{RecordingFault::other,
                                 QStringLiteral("cannot open the recordings file")};
}

// Writes one batch; on a damaged file, replaces it and writes the batch into the new one.
// Deletions in it run afterwards, each in its own transaction: one that fails is reported to
// its caller and never stops the recording. After a failure nothing of the batch is in the
// file and the connection is closed, so that a retry starts afresh.
std::optional<RecordingWriteFailure>
RecordingBatchWriter::write(const recording_batch::Batch &batch)
{
    const std::optional<RecordingWriteFailure> failure = writeBatch(batch);
    for (const recording_batch::Item &item : batch) {
        const auto *deletion = std::get_if<recording_batch::DeleteSession>(&item);
        if (!deletion)
            continue;
        SessionDeletion result{SessionDeletion::Outcome::failed,
                               failure ? failure->detail : QString()};
        if (!failure && m_session.id == deletion->sessionId)
            result = {SessionDeletion::Outcome::refusedOpen, {}};
        else if (!failure)
            result = deleteRecordedSession(m_db, deletion->sessionId, m_settings.busyTimeout);
        if (result.outcome == SessionDeletion::Outcome::deleted)
            qCInfo(lcRecording, "session %lld deleted by the user", deletion->sessionId);
        if (m_notices.deletionDone)
            m_notices.deletionDone(deletion->done, result);
    }
    return failure;
}

std::optional<RecordingWriteFailure>
RecordingBatchWriter::writeBatch(const recording_batch::Batch &batch)
{
    SessionState before = m_session;
    auto error = writeOnce(batch);
    if (error && recording_database::classify(*error) == RecordingFault::corrupt
        && !m_replacedOnce) {
        close();
        if (replaceDamagedFile()) {
            if (auto reopened = openOnce()) {
                error = reopened;
            } else {
                // The session's earlier readings stayed in the damaged file.
                before.id.reset();
                before.unflushed = {};
                before.lossy = before.wanted.has_value();
                m_session = before;
                error = writeOnce(batch);
            }
        }
    }
    if (!error)
        return std::nullopt;
    // Nothing of the batch was committed: the session is where it was before it.
    m_session = before;
    close();
    return RecordingWriteFailure{recording_database::classify(*error), error->text()};
}

std::optional<QSqlError> RecordingBatchWriter::openOnce()
{
    const QString path = m_path;
    if (!recording_database::ensurePrivateFile(path)) {
        return QSqlError(QStringLiteral("open"), QStringLiteral("cannot create %1").arg(path),
                         QSqlError::ConnectionError, QStringLiteral("8"));
    }
    m_db = recording_database::addConnection(m_connectionName, path, false);
    if (!m_db.open())
        return m_db.lastError();
    if (auto error = recording_database::prepareForWriting(m_db, m_settings))
        return error;
    if (!m_housekeepingDone) {
        // Only at the first opening: later ones (after a fault) find this writer's own
        // session open, which is not an interrupted one.
        if (auto error = closeInterruptedSessions())
            return error;
        if (auto error = applyRetention())
            return error;
    }
    if (auto error = prepareStatements())
        return error;
    m_housekeepingDone = true;
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::closeInterruptedSessions()
{
    QSqlQuery query(m_db);
    // The row of a session being recorded lags its readings by a few commits: counted again.
    query.prepare(QStringLiteral(
        "UPDATE sessions SET end_reason = :reason, "
        "reading_count = (SELECT count(*) FROM readings WHERE session_id = sessions.id), "
        "end_us = max(end_us, coalesce((SELECT max(time_us) FROM readings "
        "WHERE session_id = sessions.id), end_us)) "
        "WHERE end_reason IS NULL"));
    query.bindValue(QStringLiteral(":reason"), QStringLiteral("interrupted"));
    if (!query.exec())
        return query.lastError();
    if (query.numRowsAffected() > 0)
        qCInfo(lcRecording, "%d session(s) left open by an earlier run closed as interrupted",
               query.numRowsAffected());
    return std::nullopt;
}

// Deletes what is older than the retention periods, unless the clock looks wrong: a clock
// earlier than the newest recorded time, or further past it than the retention and two days
// (a computer off for a long weekend is normal; a clock a month ahead would delete
// everything).
std::optional<QSqlError> RecordingBatchWriter::applyRetention()
{
    const RecordingSettings &settings = m_settings;
    const qint64 now = toMicroseconds(m_startedAt);
    const qint64 cutoff = now - std::chrono::microseconds(settings.retention).count();
    const qint64 simulatedCutoff
        = now - std::chrono::microseconds(settings.simulatedRetention).count();
    const QString condition
        = QStringLiteral("end_us < :cutoff OR (simulated = 1 AND end_us < :sim)");

    QSqlQuery newestQuery(m_db);
    if (!newestQuery.exec(
            QStringLiteral("SELECT max(t) FROM (SELECT max(end_us) AS t FROM sessions "
                           "UNION ALL SELECT max(time_us) FROM events)"))
        || !newestQuery.next())
        return newestQuery.lastError();
    if (newestQuery.value(0).isNull())
        return std::nullopt; // nothing recorded yet
    const qint64 newest = newestQuery.value(0).toLongLong();
    newestQuery.finish();

    QSqlQuery doomed(m_db);
    doomed.prepare(QStringLiteral("SELECT id, source, start_us, end_us FROM sessions WHERE ")
                   + condition);
    doomed.bindValue(QStringLiteral(":cutoff"), cutoff);
    doomed.bindValue(QStringLiteral(":sim"), simulatedCutoff);
    if (!doomed.exec())
        return doomed.lastError();
    QStringList doomedText;
    while (doomed.next()) {
        doomedText << QStringLiteral("%1 (%2, %3 to %4)")
                          .arg(doomed.value(0).toLongLong())
                          .arg(doomed.value(1).toString(), isoUtc(doomed.value(2).toLongLong()),
                               isoUtc(doomed.value(3).toLongLong()));
    }
    doomed.finish();

    const qint64 latestPlausible
        = newest + std::chrono::microseconds(settings.retention + std::chrono::days(2)).count();
    if (now < newest || now > latestPlausible) {
        qCWarning(lcRecording,
                  "the clock looks wrong (now %s, newest recorded time %s): retention "
                  "deleted nothing; it would have deleted %lld session(s)%s%s",
                  qPrintable(isoUtc(now)), qPrintable(isoUtc(newest)), qint64(doomedText.size()),
                  doomedText.isEmpty() ? "" : ": ",
                  qPrintable(doomedText.join(QStringLiteral(", "))));
        if (m_notices.retentionRefused)
            m_notices.retentionRefused(fromMicroseconds(newest));
        return std::nullopt;
    }

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM sessions WHERE ") + condition);
    query.bindValue(QStringLiteral(":cutoff"), cutoff);
    query.bindValue(QStringLiteral(":sim"), simulatedCutoff);
    if (!query.exec())
        return query.lastError();
    for (const QString &session : std::as_const(doomedText))
        qCInfo(lcRecording, "retention deleted session %s", qPrintable(session));
    // Events recorded while no session was open follow the longer period.
    QSqlQuery events(m_db);
    events.prepare(
        QStringLiteral("DELETE FROM events WHERE session_id IS NULL AND time_us < :cutoff"));
    events.bindValue(QStringLiteral(":cutoff"), cutoff);
    if (!events.exec())
        return events.lastError();
    if (events.numRowsAffected() > 0)
        qCInfo(lcRecording, "retention deleted %d event(s) recorded outside any session",
               events.numRowsAffected());
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::prepareStatements()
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
        {&m_insertEvent, QStringLiteral("INSERT INTO events (session_id, time_us, kind, details) "
                                        "VALUES (?, ?, ?, ?)")},
        {&m_endSession, QStringLiteral("UPDATE sessions SET end_reason = ? WHERE id = ?")},
    };
    for (const auto &[query, sql] : statements) {
        if (!query->prepare(sql))
            return query->lastError();
    }
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::writeOnce(const recording_batch::Batch &batch)
{
    if (auto error = recording_database::execute(m_db, QStringLiteral("BEGIN")))
        return error;
    Delta delta = m_session.unflushed;
    qint64 written = 0;
    std::optional<QSqlError> error;
    for (const recording_batch::Item &item : batch) {
        if (const auto *reading = std::get_if<recording_batch::Reading>(&item)) {
            error = insertReading(reading->reading, delta);
            if (!error)
                ++written;
        } else if (const auto *start = std::get_if<recording_batch::StartSession>(&item)) {
            error = finishSession(delta, QStringLiteral("source_change"));
            m_session = SessionState{
                Wanted{start->source, start->simulated}, {}, false, 0, 0, false, {}, 0};
        } else if (const auto *end = std::get_if<recording_batch::EndSession>(&item)) {
            error = finishSession(delta, end->reason);
            m_session = SessionState{};
        } else if (const auto *dropped = std::get_if<recording_batch::Dropped>(&item)) {
            m_session.lossy = true;
            m_session.droppedSinceStored = true;
            if (m_session.id) {
                delta.dropped += dropped->count;
                delta.any = true;
            } else {
                m_session.pendingDropped += dropped->count;
            }
        } else if (const auto *event = std::get_if<recording_batch::Event>(&item)) {
            error = insertEvent(event->event);
        }
        if (error)
            break;
    }
    if (!error) {
        // The row follows every commit only when something a reader cannot work out from
        // the readings changed: a new session, dropped readings (and with them `lossy`).
        const bool due = delta.sessionStarted || delta.dropped > 0
                         || m_session.lossy != delta.lossyStored
                         || ++m_session.commitsSinceRowUpdate
                                >= std::max(1, m_settings.sessionRowEveryCommits);
        if (due) {
            error = flushDelta(delta);
            m_session.commitsSinceRowUpdate = 0;
        }
        m_session.unflushed = delta;
    }
    if (!error)
        error = recording_database::execute(m_db, QStringLiteral("COMMIT"));
    if (error) {
        recording_database::execute(m_db, QStringLiteral("ROLLBACK"));
        return error;
    }
    m_committed += written;
    if (m_notices.committed)
        m_notices.committed(m_committed);
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::insertReading(const MatReading &reading,
                                                             Delta &delta)
{
    const auto cells = recording_codec::packCells(reading.pressures());
    const auto temps = recording_codec::packTemperatures(reading.temperatures());
    const auto flags = recording_codec::packFlags(reading.ntcValid(), reading.isSimulated());
    if (!m_session.wanted || !cells || !temps || !flags)
        return std::nullopt; // not a reading of a session, or not a well-formed one
    qint64 time = toMicroseconds(reading.timestamp());
    const qint64 gapUs
        = std::chrono::duration_cast<std::chrono::microseconds>(m_settings.sessionGap).count();
    if (m_session.id && m_session.droppedSinceStored && time - m_session.lastStoredUs >= gapUs) {
        // A session gap's worth of readings was lost (a long fault): the session ends where its
        // readings stop, and the readings after the hole start a new one, as after any gap.
        if (auto error = finishSession(delta, QStringLiteral("gap")))
            return error;
        qCInfo(lcRecording, "session %lld ended at a hole of %lld s left by a fault", *m_session.id,
               (time - m_session.lastStoredUs) / 1'000'000);
        m_session = SessionState{m_session.wanted, {}, false, 0, 0, false, {}, 0};
    }
    if (!m_session.id) {
        m_insertSession.addBindValue(m_session.wanted->source);
        m_insertSession.addBindValue(m_session.wanted->simulated ? 1 : 0);
        m_insertSession.addBindValue(time);
        m_insertSession.addBindValue(time);
        m_insertSession.addBindValue(m_session.lossy ? 1 : 0);
        if (!m_insertSession.exec())
            return m_insertSession.lastError();
        m_session.id = m_insertSession.lastInsertId().toLongLong();
        delta = Delta{};
        delta.sessionStarted = true;
        delta.lossyStored = m_session.lossy;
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
    m_session.lastStoredUs = time;
    m_session.droppedSinceStored = false;
    delta.any = true;
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::insertEvent(const RecordedEvent &event)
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

std::optional<QSqlError> RecordingBatchWriter::flushDelta(Delta &delta)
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
    delta = Delta{};
    delta.lossyStored = m_session.lossy;
    return std::nullopt;
}

std::optional<QSqlError> RecordingBatchWriter::finishSession(Delta &delta, const QString &reason)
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

bool RecordingBatchWriter::replaceDamagedFile()
{
    m_replacedOnce = true;
    const QString moved = recording_database::moveAside(
        m_path, QDateTime::fromMSecsSinceEpoch(toMicroseconds(m_startedAt) / 1000));
    if (moved.isEmpty())
        return false;
    if (m_notices.fileReplaced)
        m_notices.fileReplaced(moved);
    return true;
}

void RecordingBatchWriter::close()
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
