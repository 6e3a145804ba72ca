#pragma once

#include "services/recording/recording_types.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Opening, creating and checking the recordings database. Every function takes the connection it
// works on; connections are per thread and named by the caller.
namespace recording_database {

inline constexpr int schemaVersion = 1;

// Creates `dir` with mode 0700 when it does not exist yet. Returns false when that fails.
bool ensureDataDir(const QString &dir);
// Creates an empty file with mode 0600 unless it exists, so that SQLite (which gives its -wal and
// -shm files the main file's mode) never makes a world-readable file.
bool ensurePrivateFile(const QString &path);

// Adds a QSQLITE connection named `connectionName` on `path`.
QSqlDatabase addConnection(const QString &connectionName, const QString &path, bool readOnly);

// Sets the connection's pragmas (WAL, foreign keys, busy time-out, page cap) and creates or
// migrates the schema. On failure returns the error.
std::optional<QSqlError> prepareForWriting(QSqlDatabase &db, const RecordingSettings &settings);

// Runs one statement (BEGIN, COMMIT, ROLLBACK...) and returns its error with SQLite's result code.
std::optional<QSqlError> execute(QSqlDatabase &db, const QString &sql);

// The fault an SQLite error stands for, from its result code.
RecordingFault classify(const QSqlError &error);

// Renames a damaged database (and its -wal/-shm files) to
// recordings.corrupt-<yyyyMMddTHHmmss>.sqlite next to it; returns the new file name, or an empty
// string when the rename failed.
QString moveAside(const QString &path, const QDateTime &now);

} // namespace recording_database
