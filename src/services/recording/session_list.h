#pragma once

#include "services/recording/recording_types.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QSqlDatabase;

class AppLocalizations;
class RecordingReader;

// What the sessions window shows of one recorded session, ready for display.
struct SessionRowText
{
    QString start;      // local date and time of the first reading, yyyy-MM-dd HH:mm
    QString duration;   // h:mm:ss from the first to the last reading
    QString source;     // the device URL, or the localized word for the simulation
    QString readings;   // the number of stored readings
    QString status;     // in words: being recorded / open, complete, interrupted, incomplete
    bool open = false;  // no end recorded yet: the session may still be growing
    bool lossy = false; // readings of it are missing
};

// Silences in a session's readings longer than the report's gap threshold (a link lost and
// back, a device that stalled), as the shift report counts them.
struct SessionGaps
{
    qint64 count = 0;
    std::chrono::microseconds total {0};
};
SessionGaps sessionGaps(RecordingReader &reader, qint64 sessionId);

// The session as one row of the sessions window. `recorderActive`: this program is recording into
// the same folder now, so an open session is the one being recorded. `gaps` of an ended session
// are named in its status ("Complete, 1 gap of 0:30").
SessionRowText sessionRowText(const SessionInfo &session, bool recorderActive,
                              const AppLocalizations &l10n, const SessionGaps &gaps = {});

// m:ss under an hour, h:mm:ss from an hour on: the length of a gap.
QString shortDuration(std::chrono::microseconds span);

// "Recordings use 1.2 MB on disk", in the locale's number format.
QString recordingsSpaceText(qint64 bytes, const AppLocalizations &l10n);

// Newest first: by start time, then by id for sessions that started in the same microsecond.
QList<SessionInfo> newestFirst(QList<SessionInfo> sessions);

// h:mm:ss, the same in every language.
QString sessionDuration(std::chrono::microseconds span);

struct SessionDeletion
{
    enum class Outcome { deleted, refusedOpen, notFound, failed };
    Outcome outcome = Outcome::failed;
    QString error; // the database's text when failed
};

// Deletes a finished session with its readings and events in one transaction, on a connection of
// its own that waits up to `busyTimeout` for the recorder's writer. An open session (no end
// recorded: the writer may still add to it) is refused inside the same transaction, so a session
// that the writer is about to extend can never disappear under it. The live writer keeps its own
// connection and goes on recording.
SessionDeletion deleteRecordedSession(const QString &dataDir, qint64 sessionId,
                                      std::chrono::milliseconds busyTimeout
                                      = std::chrono::milliseconds(2000));
// The same on an open connection with no transaction in progress (the recorder's writer uses it
// on its own thread, between its batches).
SessionDeletion deleteRecordedSession(QSqlDatabase &db, qint64 sessionId,
                                      std::chrono::milliseconds busyTimeout);

// Called with the outcome of a deletion handed to the recorder, on the recorder's thread.
using SessionDeletionDone = std::function<void(const SessionDeletion &)>;
