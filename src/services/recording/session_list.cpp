/*
 * Turns recorded sessions into display text and deletes finished ones from the database.
 * sessionGaps walks the reading times of a session, and its result goes through sessionRowText to
 * the status wording, where shortDuration writes the total silence. Deletion has two layers: the
 * folder overload opens a private connection, and the connection overload runs the transaction on
 * it. The formatting functions hold no state, so a row is as current as the SessionInfo and gaps
 * passed in.
 */
#include "services/recording/session_list.h"

#include "core/localization/app_localizations.h"
#include "services/recording/recording_database.h"
#include "services/recording/recording_reader.h"
#include "services/recording/shift_summary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

// Microseconds are cut to milliseconds for Qt, and the format drops the seconds: a start at
// 08:15:59 shows as 08:15, in the machine's time zone.
QString localDateTime(Timestamp time)
{
    return QDateTime::fromMSecsSinceEpoch(toMicroseconds(time) / 1000, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString statusText(const SessionInfo &session, bool recorderActive, const AppLocalizations &l10n,
                   const SessionGaps &gaps)
{
    QStringList parts;
    // An empty end reason means no end is recorded. Whether that reads as recording or just open
    // depends on recorderActive, as the session itself looks the same in both cases.
    if (session.endReason.isEmpty()) {
        parts << l10n.text(recorderActive ? QStringLiteral("sessions_status_recording")
                                          : QStringLiteral("sessions_status_open"));
    } else if (session.endReason == QLatin1String("interrupted")) {
        parts << l10n.text(QStringLiteral("sessions_status_interrupted"));
    } else if (!session.lossy) {
        // A lossy session that ended normally skips this branch, so it is not called complete and
        // its status starts with the lossy text below. An interrupted lossy one gets both parts,
        // joined by "; ".
        parts << l10n.text(QStringLiteral("sessions_status_complete"));
    }
    if (session.lossy) {
        // A session moved out of a damaged file may be lossy with no reading counted as dropped.
        parts << (session.droppedCount > 0
                      ? l10n.text(QStringLiteral("sessions_status_lossy_count"),
                                  {{QStringLiteral("count"), session.droppedCount}})
                      : l10n.text(QStringLiteral("sessions_status_lossy")));
    }
    // Gaps are named for ended sessions only. The first part is wrapped into the gap text, so a
    // lossy note after an interrupted status stays outside it.
    if (!session.endReason.isEmpty() && gaps.count > 0 && !parts.isEmpty()) {
        // "Complete" alone would hide that the record has holes.
        parts.first() = l10n.text(gaps.count == 1 ? QStringLiteral("sessions_status_gaps_one")
                                                  : QStringLiteral("sessions_status_gaps_other"),
                                  {{QStringLiteral("status"), parts.first()},
                                   {QStringLiteral("count"), gaps.count},
                                   {QStringLiteral("duration"), shortDuration(gaps.total)}});
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Compares each reading time with the one before it and adds the whole distance when it exceeds
// the threshold. It relies on ascending times, since a step backwards gives a negative distance
// that is not counted. A session with no reading or a single one gives zero gaps.
SessionGaps sessionGaps(RecordingReader &reader, qint64 sessionId)
{
    SessionGaps gaps;
    // Empty until the first reading, so the time before that reading is not taken for a gap.
    std::optional<Timestamp> last;
    reader.forEachReadingTime(sessionId, [&](Timestamp time) {
        if (last && time - *last > ShiftSummary::gapThreshold) {
            ++gaps.count;
            gaps.total += std::chrono::duration_cast<std::chrono::microseconds>(time - *last);
        }
        last = time;
        return true;
    });
    return gaps;
}

// Cuts fractions of a second where sessionDuration rounds them: 59.9 s gives 0:59 here and 0:01:00
// there. 90 s gives 1:30, and 3725 s gives 1:02:05.
QString shortDuration(std::chrono::microseconds span)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// Runs a statement with bound values; false on error, with the error in `error`.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values, QString &error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        error = query.lastError().text();
        return false;
    }
    // Values are bound by position, so their order in the list must match the question marks in
    // the statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

SessionDeletion deleteRecordedSession(QSqlDatabase &db, qint64 sessionId,
                                      std::chrono::milliseconds busyTimeout)
{
    using Outcome = SessionDeletion::Outcome;
    QString error;
    if (!run(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout.count()), {}, error)
        || !run(db, QStringLiteral("PRAGMA foreign_keys = ON"), {}, error))
        return {Outcome::failed, error};
    // IMMEDIATE takes the write lock before the first read: the open-session check and the
    // deletion see the same state, and the writer waits for us (or we for it) instead of failing.
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), {}, error))
        return {Outcome::failed, error};
    // Every early return after BEGIN goes through here, so the connection is not left inside a
    // transaction. The result is built before the ROLLBACK runs, so it keeps the error text of the
    // statement that failed.
    auto rollback = [&db](SessionDeletion result) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return result;
    };
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT end_reason, start_us, end_us FROM sessions WHERE id = ?"));
    find.addBindValue(sessionId);
    if (!find.exec())
        return rollback({Outcome::failed, find.lastError().text()});
    if (!find.next())
        return rollback({Outcome::notFound, {}});
    // A NULL end_reason marks the session as open. It is read under the write lock, so no other
    // connection can end or extend the session between this check and the deletes.
    const bool open = find.value(0).isNull();
    const qint64 start = find.value(1).toLongLong();
    // BETWEEN includes both bounds: for a session from 1000 to 5000, an event without a session at
    // 5000 is deleted and one at 5001 stays.
    const qint64 end = find.value(2).toLongLong();
    // Ends the read before rows are deleted. The three values are copied out first because
    // finishing the query discards them.
    find.finish();
    if (open)
        return rollback({Outcome::refusedOpen, {}});
    // Its events include those recorded while no session was open during its time span: the
    // reader attributes them to it, so they go with it.
    const bool deleted
        = run(db,
              QStringLiteral("DELETE FROM events WHERE session_id = ? "
                             "OR (session_id IS NULL AND time_us BETWEEN ? AND ?)"),
              {sessionId, start, end}, error)
          && run(db, QStringLiteral("DELETE FROM readings WHERE session_id = ?"), {sessionId}, error)
          && run(db, QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId}, error);
    // The deletes stop at the first failure, so the error is that statement's, and the rollback
    // brings back whatever the earlier ones removed.
    if (!deleted)
        return rollback({Outcome::failed, error});
    // A COMMIT that fails can leave the transaction open, hence the rollback here too.
    if (!run(db, QStringLiteral("COMMIT"), {}, error))
        return rollback({Outcome::failed, error});
    return {Outcome::deleted, {}};
}

// Rounds to the nearest second and turns a negative span into 0:00:00. The hours are not wrapped
// into days: 90000 s gives 25:00:00.
QString sessionDuration(std::chrono::microseconds span)
{
    const qint64 seconds = std::max<qint64>(0, std::chrono::round<std::chrono::seconds>(span).count());
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

SessionRowText sessionRowText(const SessionInfo &session, bool recorderActive,
                              const AppLocalizations &l10n, const SessionGaps &gaps)
{
    SessionRowText row;
    row.start = localDateTime(session.start);
    row.duration = sessionDuration(session.end - session.start);
    // Either sign of a simulation, the flag or the source name, is enough to show the localized
    // word in place of the source.
    row.source = session.simulated || session.source == simulationSource()
                     ? l10n.text(QStringLiteral("sessions_source_simulation"))
                     : session.source;
    row.readings = QString::number(session.readingCount);
    row.status = statusText(session, recorderActive, l10n, gaps);
    // Depends on the end reason alone; recorderActive changes the wording of the status, not this
    // flag.
    row.open = session.endReason.isEmpty();
    row.lossy = session.lossy;
    return row;
}

QString recordingsSpaceText(qint64 bytes, const AppLocalizations &l10n)
{
    // SI units count in thousands, with one decimal: 1200000 bytes are shown as 1.2 MB.
    return l10n.text(QStringLiteral("sessions_space_used"),
                     {{QStringLiteral("size"),
                       l10n.locale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat)}});
}

// Sorts its own copy, so the caller's list keeps its order. Sessions 1, 2 and 3 starting at 10, 20
// and 20 come out as 3, 2, 1.
QList<SessionInfo> newestFirst(QList<SessionInfo> sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SessionInfo &a, const SessionInfo &b) {
                         return a.start != b.start ? a.start > b.start : a.id > b.id;
                     });
    return sessions;
}

SessionDeletion deleteRecordedSession(const QString &dataDir, qint64 sessionId,
                                      std::chrono::milliseconds busyTimeout)
{
    const QString path = QDir(dataDir).filePath(recordingFileName());
    // A folder without a recording file has no such session, so this is answered as notFound
    // before any connection is made.
    if (!QFileInfo::exists(path))
        return {SessionDeletion::Outcome::notFound, {}};
    // Qt keeps connection names in one list for the whole process, and adding a name again
    // replaces the earlier connection. A fresh UUID keeps simultaneous deletions apart.
    const QString name = QStringLiteral("recording-delete-%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Declared outside the block, which exists to destroy the database handle before
    // removeDatabase: Qt warns about a connection still in use if a handle is alive at that point.
    SessionDeletion result;
    {
        QSqlDatabase db = recording_database::addConnection(name, path, false);
        if (!db.open())
            result = {SessionDeletion::Outcome::failed, db.lastError().text()};
        else
            result = deleteRecordedSession(db, sessionId, busyTimeout);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
