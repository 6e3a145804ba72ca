/*
 * Opens the recordings database on a connection of its own and turns its rows into sessions,
 * readings and events. The constructor settles whether the file can be used; the queries then
 * first check for an open connection without a recorded error, and otherwise give an empty or
 * failed result. Readings come from one forward-only walk, forEachReading, which unpacks a row at
 * a time and hands it to a visitor; readings() is that walk with a collecting visitor. Both walks
 * share the interruption callback and reset m_interrupted at their start, so the flag tells about
 * the latest walk only.
 */
#include "services/recording/recording_reader.h"

#include "services/recording/recording_codec.h"
#include "services/recording/recording_database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <limits>

namespace {

// The indexes follow the column order of sessionColumns, so a column added or moved there has to
// be changed here as well.
SessionInfo sessionFromRow(const QSqlQuery &query)
{
    SessionInfo info;
    info.id = query.value(0).toLongLong();
    info.source = query.value(1).toString();
    info.simulated = query.value(2).toInt() != 0;
    info.start = fromMicroseconds(query.value(3).toLongLong());
    info.end = fromMicroseconds(query.value(4).toLongLong());
    // For an open session this already includes the later readings: a row that says 500, with
    // three readings after its end_us, gives 503.
    info.readingCount = query.value(5).toLongLong();
    info.droppedCount = query.value(6).toLongLong();
    info.lossy = query.value(7).toInt() != 0;
    // NULL while the session is open, which toString() turns into an empty string.
    info.endReason = query.value(8).toString();
    return info;
}

// The row of a session being recorded lags its readings by a few commits (the writer spares a
// page write per commit); its readings after the row's end_us are the ones since, and are counted
// in. Readings of a session are in strict time order, so they are exactly those later than end_us.
const QString sessionColumns = QStringLiteral(
    "SELECT id, source, simulated, start_us, "
    "CASE WHEN end_reason IS NULL THEN max(end_us, coalesce((SELECT max(time_us) FROM readings "
    "WHERE session_id = sessions.id), end_us)) ELSE end_us END, "
    "CASE WHEN end_reason IS NULL THEN reading_count + (SELECT count(*) FROM readings "
    "WHERE session_id = sessions.id AND time_us > sessions.end_us) ELSE reading_count END, "
    "dropped_count, lossy, end_reason FROM sessions");

// An unset bound becomes the smallest qint64, so one BETWEEN statement serves both limited and
// unlimited queries.
qint64 lower(std::optional<Timestamp> from)
{
    return from ? toMicroseconds(*from) : std::numeric_limits<qint64>::min();
}

// BETWEEN includes both ends: with from at 1000 and to at 2000 microseconds, readings at exactly
// 1000 and 2000 are taken.
qint64 upper(std::optional<Timestamp> to)
{
    return to ? toMicroseconds(*to) : std::numeric_limits<qint64>::max();
}

} // namespace

// Qt keeps its connections in one process-wide registry by name, and adding a name again replaces
// the earlier connection. The UUID keeps several readers apart.
RecordingReader::RecordingReader(const QString &dataDir)
    : m_connectionName(QStringLiteral("recording-reader-%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
    const QString path = QDir(dataDir).filePath(recordingFileName());
    // A missing file leaves m_db closed but sets no error: isUsable() stays true and sessions() is
    // empty, while readingCount() gives -1.
    if (!QFileInfo::exists(path))
        return;
    // Read-write at the file level, because reading a log left by a crashed writer needs to
    // recover it, but query_only: this connection never changes a thing.
    if (open(path, false))
        return;
    // A read-only folder (a copy on a read-only medium, a locked-down share): SQLite cannot make
    // the shared-memory file a log needs, so the file is read as it stands.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        // open() sets m_error but never clears it, so it has to be reset before the second
        // attempt; otherwise a successful one would still leave the reader unusable. The first
        // error is put back when both attempts fail.
        const std::optional<RecordingError> firstError = m_error;
        // The second attempt registers the same connection name, so the first connection must be
        // gone by then.
        closeConnection();
        m_error.reset();
        if (!open(path, true))
            m_error = firstError;
    }
}

// False means that the connection or its first queries failed. An unknown format gives true with
// m_error set: the file was readable, so the constructor does not go on to the immutable attempt,
// and the isUsable() check in each query keeps the unknown tables from being read.
bool RecordingReader::open(const QString &path, bool immutable)
{
    if (immutable) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // SQLite reads the options from the query part of a file URI. Full encoding keeps a ? or #
        // in a folder name from being taken for the end of the path. With immutable=1 SQLite
        // assumes that the file cannot change and uses no locks.
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=ro&immutable=1"));
        m_db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    } else {
        m_db = recording_database::addConnection(m_connectionName, path, false);
    }
    if (!m_db.open()) {
        m_error = RecordingError {RecordingErrorCode::unreadable, {}, 0, m_db.lastError().text()};
        return false;
    }
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("PRAGMA query_only = ON"));
    // A query that meets another connection's lock waits up to 2000 ms before it fails.
    query.exec(QStringLiteral("PRAGMA busy_timeout = 2000"));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        m_error = RecordingError {RecordingErrorCode::unreadable, {}, 0, query.lastError().text()};
        return false;
    }
    const int version = query.value(0).toInt();
    // SQLite reports version 0 for a file on which none was ever set, such as a new, empty one, so
    // 0 is accepted beside the current version.
    if (version != 0 && version != recording_database::schemaVersion)
        m_error = RecordingError {RecordingErrorCode::unknownFormat, {}, version, {}};
    return true;
}

// The order matters: removeDatabase() expects that no handle or query still uses the connection,
// so m_db is closed and replaced by an empty handle first. Does nothing when no connection was
// added, as after a missing file.
void RecordingReader::closeConnection()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

RecordingReader::~RecordingReader()
{
    closeConnection();
}

// Oldest first; the id settles the order of sessions with the same start.
QList<SessionInfo> RecordingReader::sessions()
{
    QList<SessionInfo> result;
    if (!m_db.isOpen() || !isUsable())
        return result;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A new, empty file has no tables yet.
    if (!query.exec(sessionColumns + QStringLiteral(" ORDER BY start_us, id")))
        return result;
    while (query.next())
        result.append(sessionFromRow(query));
    return result;
}

// An unknown id and a failed query both give nullopt.
std::optional<SessionInfo> RecordingReader::session(qint64 id)
{
    if (!m_db.isOpen() || !isUsable())
        return std::nullopt;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(sessionColumns + QStringLiteral(" WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return sessionFromRow(query);
}

// Rows are decoded one at a time and forward only, so a long session is never held in memory here.
// A visitor that ends the walk early still gets true. False can come after some readings were
// visited, when a later row cannot be unpacked or the walk is interrupted.
bool RecordingReader::forEachReading(qint64 sessionId, std::optional<Timestamp> from,
                                     std::optional<Timestamp> to,
                                     const std::function<bool(const MatReading &)> &visit)
{
    m_interrupted = false;
    if (!m_db.isOpen() || !isUsable())
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT time_us, cells, temps, flags FROM readings "
                                 "WHERE session_id = ? AND time_us BETWEEN ? AND ? "
                                 "ORDER BY time_us"));
    query.addBindValue(sessionId);
    query.addBindValue(lower(from));
    query.addBindValue(upper(to));
    if (!query.exec())
        return false;
    qint64 visited = 0;
    while (query.next()) {
        // Asked before row 257 is decoded, with a count of 256, then before row 513, with 512, and
        // so on. A walk of 256 readings or fewer never asks.
        if (m_interruption && visited % interruptionStride == 0 && visited > 0
            && !m_interruption(visited)) {
            m_interrupted = true;
            return false;
        }
        ++visited;
        auto cells = recording_codec::unpackCells(query.value(1).toByteArray());
        auto temps = recording_codec::unpackTemperatures(query.value(2).toByteArray());
        if (!cells || !temps)
            return false;
        // Validity and the simulated mark are both unpacked from this one integer.
        const int flags = query.value(3).toInt();
        const MatReading reading(std::move(*cells), std::move(*temps),
                                 recording_codec::unpackValidity(flags),
                                 fromMicroseconds(query.value(0).toLongLong()),
                                 recording_codec::unpackSimulated(flags));
        if (!visit(reading))
            break;
    }
    return true;
}

bool RecordingReader::forEachReadingTime(qint64 sessionId,
                                         const std::function<bool(Timestamp)> &visit)
{
    m_interrupted = false;
    if (!m_db.isOpen() || !isUsable())
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT time_us FROM readings WHERE session_id = ? ORDER BY time_us"));
    query.addBindValue(sessionId);
    if (!query.exec())
        return false;
    qint64 visited = 0;
    while (query.next()) {
        // The row in hand is counted first here, so the question comes on row 256, before its
        // visit, and not on row 257 as in forEachReading. Without a callback nothing is counted.
        if (m_interruption && ++visited % interruptionStride == 0 && !m_interruption(visited)) {
            m_interrupted = true;
            return false;
        }
        if (!visit(fromMicroseconds(query.value(0).toLongLong())))
            break;
    }
    return true;
}

// The -1 keeps a failure apart from a range that holds no readings, which gives 0. The
// interruption callback is not asked and m_interrupted stays as it was.
qint64 RecordingReader::readingCount(qint64 sessionId, std::optional<Timestamp> from,
                                     std::optional<Timestamp> to)
{
    if (!m_db.isOpen() || !isUsable())
        return -1;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Counted on the primary key (session, time) alone: no reading is decoded.
    query.prepare(QStringLiteral("SELECT count(*) FROM readings "
                                 "WHERE session_id = ? AND time_us BETWEEN ? AND ?"));
    query.addBindValue(sessionId);
    query.addBindValue(lower(from));
    query.addBindValue(upper(to));
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Holds the whole range in memory, so forEachReading suits long sessions better. The walk's result
// is not passed on: after an unreadable row or an interruption the list holds the readings up to
// there, and wasInterrupted() tells of the latter.
QList<MatReading> RecordingReader::readings(qint64 sessionId, std::optional<Timestamp> from,
                                            std::optional<Timestamp> to)
{
    QList<MatReading> result;
    forEachReading(sessionId, from, to, [&result](const MatReading &reading) {
        result.append(reading);
        return true;
    });
    return result;
}

// Events without a session must pass two time tests, the session's span and from..to; events
// carrying the session's id need only the second. For a session from 100 to 200 and from = 150, an
// event without a session at 120 fails the second test, one at 250 fails the first, and one at 180
// is taken.
QList<RecordedEvent> RecordingReader::events(const SessionInfo &session,
                                             std::optional<Timestamp> from,
                                             std::optional<Timestamp> to)
{
    QList<RecordedEvent> result;
    if (!m_db.isOpen() || !isUsable())
        return result;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT time_us, kind, details FROM events "
        "WHERE (session_id = ? OR (session_id IS NULL AND time_us BETWEEN ? AND ?)) "
        "AND time_us BETWEEN ? AND ? ORDER BY time_us, id"));
    // Bound by position: the session's id, its span, then the caller's limits, in the order of the
    // placeholders.
    query.addBindValue(session.id);
    query.addBindValue(toMicroseconds(session.start));
    query.addBindValue(toMicroseconds(session.end));
    query.addBindValue(lower(from));
    query.addBindValue(upper(to));
    if (!query.exec())
        return result;
    while (query.next()) {
        result.append(RecordedEvent {fromMicroseconds(query.value(0).toLongLong()),
                                     query.value(1).toString(), query.value(2).toString()});
    }
    return result;
}

// With events at 10, 20 and 20, before = 20 gives the one at 10, and before = 21 gives the one at
// 20 with the higher id.
std::optional<RecordedEvent> RecordingReader::lastEventBefore(const QString &kind,
                                                             Timestamp before)
{
    if (!m_db.isOpen() || !isUsable())
        return std::nullopt;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT time_us, kind, details FROM events WHERE kind = ? "
                                 "AND time_us < ? ORDER BY time_us DESC, id DESC LIMIT 1"));
    query.addBindValue(kind);
    query.addBindValue(toMicroseconds(before));
    if (!query.exec() || !query.next())
        return std::nullopt;
    return RecordedEvent {fromMicroseconds(query.value(0).toLongLong()), query.value(1).toString(),
                          query.value(2).toString()};
}

// QFileInfo reports size 0 for a file that does not exist, so a folder without recordings or a
// database without a log needs no check of its own.
qint64 RecordingReader::bytesUsed(const QString &dataDir)
{
    const QString path = QDir(dataDir).filePath(recordingFileName());
    qint64 total = 0;
    for (const QString &file : {path, path + QStringLiteral("-wal")})
        total += QFileInfo(file).size();
    return total;
}
