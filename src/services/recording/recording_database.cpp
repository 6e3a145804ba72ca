#include "services/recording/recording_database.h"

#include "core/logging/log_categories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording_database {

namespace {

constexpr auto privateDirPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner;

// Version 1 of the schema; see docs/recording-format.md.
const char *const schemaV1[] = {
    "CREATE TABLE sessions ("
    " id INTEGER PRIMARY KEY,"
    " source TEXT NOT NULL,"
    " simulated INTEGER NOT NULL,"
    " start_us INTEGER NOT NULL,"
    " end_us INTEGER NOT NULL,"
    " reading_count INTEGER NOT NULL DEFAULT 0,"
    " dropped_count INTEGER NOT NULL DEFAULT 0,"
    " lossy INTEGER NOT NULL DEFAULT 0,"
    " end_reason TEXT)",
    "CREATE TABLE readings ("
    " session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " time_us INTEGER NOT NULL,"
    " cells BLOB NOT NULL,"
    " temps BLOB NOT NULL,"
    " flags INTEGER NOT NULL,"
    " PRIMARY KEY (session_id, time_us)) WITHOUT ROWID",
    "CREATE TABLE events ("
    " id INTEGER PRIMARY KEY,"
    " session_id INTEGER REFERENCES sessions(id) ON DELETE CASCADE,"
    " time_us INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " details TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX events_by_time ON events (time_us)",
    "CREATE INDEX events_by_session ON events (session_id, time_us)",
};

// A newer program wrote the file; writing with an older schema would damage it.
QSqlError newerFormat(int version)
{
    return QSqlError(QStringLiteral("newer recording format"),
                     QStringLiteral("the recordings file has format %1; this program writes "
                                    "format %2")
                         .arg(version)
                         .arg(schemaVersion),
                     QSqlError::UnknownError, QStringLiteral("newer"));
}

std::optional<QSqlError> exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return query.lastError();
    return std::nullopt;
}

std::optional<QSqlError> createOrMigrate(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError();
    const int version = query.value(0).toInt();
    query.finish();
    if (version == schemaVersion)
        return std::nullopt;
    if (version > schemaVersion)
        return newerFormat(version);
    // Version 0 is a new, empty file. Later versions add their steps here, each step in the same
    // transaction as the user_version it leads to.
    if (!db.transaction())
        return db.lastError();
    for (const char *statement : schemaV1) {
        if (auto error = exec(db, QString::fromLatin1(statement))) {
            db.rollback();
            return error;
        }
    }
    if (auto error = exec(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion))) {
        db.rollback();
        return error;
    }
    if (!db.commit())
        return db.lastError();
    return std::nullopt;
}

} // namespace

bool ensureDataDir(const QString &dir)
{
    QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, privateDirPermissions);
}

bool ensurePrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return QFileInfo::exists(path);
    ::close(fd);
    return true;
}

QSqlDatabase addConnection(const QString &connectionName, const QString &path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return db;
}

std::optional<QSqlError> prepareForWriting(QSqlDatabase &db, const RecordingSettings &settings)
{
    {
        // Before anything touches the file: a newer program's file stays exactly as it is.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(settings.busyTimeout.count())))
            return query.lastError();
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return query.lastError();
        if (query.value(0).toInt() > schemaVersion)
            return newerFormat(query.value(0).toInt());
    }
    QStringList pragmas = {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        // Only a new file takes it (before its first table); an existing one keeps its own.
        QStringLiteral("PRAGMA page_size = %1").arg(settings.pageSize),
        QStringLiteral("PRAGMA journal_mode = WAL"),
        // In WAL mode NORMAL still never corrupts on a crash; a power cut may lose the last
        // commits, which the commit interval bounds anyway.
        QStringLiteral("PRAGMA synchronous = NORMAL"),
    };
    if (settings.maxPageCount)
        pragmas << QStringLiteral("PRAGMA max_page_count = %1").arg(*settings.maxPageCount);
    for (const QString &pragma : pragmas) {
        QSqlQuery query(db);
        if (!query.exec(pragma))
            return query.lastError();
        if (pragma.contains(QLatin1String("journal_mode")) && query.next()
            && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            return QSqlError(QStringLiteral("journal mode"),
                             QStringLiteral("the database refused write-ahead logging"),
                             QSqlError::UnknownError, QStringLiteral("wal"));
        }
    }
    return createOrMigrate(db);
}

std::optional<QSqlError> execute(QSqlDatabase &db, const QString &sql)
{
    // QSqlDatabase::commit() reports a failure with its own text and no result code; a query
    // keeps SQLite's code, which tells a full disk from a lock.
    QSqlQuery query(db);
    if (!query.exec(sql))
        return query.lastError();
    return std::nullopt;
}

RecordingFault classify(const QSqlError &error)
{
    if (error.nativeErrorCode() == QLatin1String("newer"))
        return RecordingFault::newerFormat;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    if (numeric) {
        switch (code) {
        case 13: // SQLITE_FULL
            return RecordingFault::diskFull;
        case 3:  // SQLITE_PERM
        case 8:  // SQLITE_READONLY
        case 23: // SQLITE_AUTH
            return RecordingFault::readOnly;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return RecordingFault::locked;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return RecordingFault::corrupt;
        default:
            break;
        }
    }
    return RecordingFault::other;
}

QString moveAside(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString target = info.dir().filePath(QStringLiteral("%1.corrupt-%2.sqlite")
                                             .arg(info.completeBaseName(), stamp));
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = info.dir().filePath(QStringLiteral("%1.corrupt-%2-%3.sqlite")
                                         .arg(info.completeBaseName(), stamp)
                                         .arg(n));
    }
    if (!QFile::rename(path, target)) {
        qCWarning(lcRecording, "cannot move the damaged %s aside", qPrintable(path));
        return {};
    }
    // The log files belong to the damaged file; a new database must not replay them.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, target + QLatin1String(suffix));
    }
    qCWarning(lcRecording, "the damaged %s was moved aside as %s", qPrintable(path),
              qPrintable(target));
    return QFileInfo(target).fileName();
}

} // namespace recording_database
