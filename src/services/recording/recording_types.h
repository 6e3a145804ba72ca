#pragma once

#include "models/timestamp.h"

#include <QString>

#include <chrono>
#include <optional>

// Where and how recordings are kept. The clinical and housekeeping figures are defaults that a
// settings layer may override.
struct RecordingSettings
{
    // The data folder; recordings.sqlite lives inside it. Created 0700 when missing.
    QString dataDir;
    // Sessions that ended longer ago than this are deleted when recording starts.
    std::chrono::days retention {30};
    std::chrono::days simulatedRetention {1};
    // A session ends when no reading arrived for this long.
    std::chrono::minutes sessionGap {5};
    // Readings waiting for the disk; beyond this they are dropped and the session marked lossy.
    // While recording waits out a fault it holds this many (about 13 minutes at 5 a second,
    // some 2 MB), then drops and counts the rest.
    int queueCapacity = 4096;
    // After a fault the writer tries again after `firstRetry`, doubling each time up to
    // `longestRetry`, on the injected clock.
    std::chrono::milliseconds firstRetry {5000};
    std::chrono::milliseconds longestRetry {60000};
    // The writer commits what it has at least this often.
    std::chrono::milliseconds commitInterval {250};
    // How long a write waits for another program holding the database before giving up.
    std::chrono::milliseconds busyTimeout {2000};
    // The page size of a new file (an existing file keeps its own). Each commit writes every page
    // it touched to the log, so small pages mean fewer bytes written per reading; see
    // docs/performance.md.
    int pageSize = 4096;
    // The session row's running figures (reading_count, end_us) of the session being recorded are
    // brought up to date every this many commits, and at once when the session starts or ends or
    // readings are dropped: rewriting the row's page on every commit is a good share of all that
    // is written. The readings after the row's end_us are the ones since; RecordingReader counts
    // them in, and a crash's recovery counts the session again.
    int sessionRowEveryCommits = 1;
    // Caps the database size in pages; unset means no cap. Tests use it to
    // make the disk "full".
    std::optional<int> maxPageCount;
};

inline QString recordingFileName()
{
    return QStringLiteral("recordings.sqlite");
}

// Why recording stopped. `none` while all is well.
enum class RecordingFault { none, diskFull, readOnly, locked, corrupt, newerFormat, other };

// The name a fault has in the log.
inline const char *faultLogName(RecordingFault fault)
{
    switch (fault) {
    case RecordingFault::none:
        return "none";
    case RecordingFault::diskFull:
        return "disk full";
    case RecordingFault::readOnly:
        return "read-only";
    case RecordingFault::locked:
        return "locked by another program";
    case RecordingFault::corrupt:
        return "damaged file";
    case RecordingFault::newerFormat:
        return "newer format";
    case RecordingFault::other:
        break;
    }
    return "unexpected error";
}

// What the header shows about recording.
struct RecordingStatus
{
    bool active = false;                     // the writer is running and accepting readings
    RecordingFault fault = RecordingFault::none;
    QString faultDetail;                     // the database's own error text, for the log/tooltip
    bool retrying = false;                   // the fault is waited out and retried by itself
    // Retention refused to delete anything because the clock looked wrong at start-up; the
    // newest recorded time then, to say so.
    std::optional<Timestamp> retentionRefusedNewest;
    QString movedAsideFile;                  // set when a damaged file was replaced by a new one
    qint64 droppedReadings = 0;              // readings of the current session that were dropped
};

// One recorded session as stored.
struct SessionInfo
{
    qint64 id = 0;
    QString source;                          // device URL, or "simulation"
    bool simulated = false;
    Timestamp start;
    Timestamp end;                           // time of the last reading
    qint64 readingCount = 0;
    qint64 droppedCount = 0;
    bool lossy = false;
    QString endReason;                       // empty while the session is open
};

// One recorded event.
struct RecordedEvent
{
    Timestamp time;
    QString kind;
    QString details;

    bool operator==(const RecordedEvent &) const = default;
};

inline QString simulationSource()
{
    return QStringLiteral("simulation");
}

inline qint64 toMicroseconds(Timestamp time)
{
    return time.time_since_epoch().count();
}

inline Timestamp fromMicroseconds(qint64 us)
{
    return Timestamp(std::chrono::microseconds(us));
}
