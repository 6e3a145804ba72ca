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
    int queueCapacity = 4096;
    // The writer commits what it has at least this often.
    std::chrono::milliseconds commitInterval {250};
    // How long a write waits for another program holding the database before giving up.
    std::chrono::milliseconds busyTimeout {2000};
    // Caps the database size in pages (a page is 4096 bytes); unset means no cap. Tests use it to
    // make the disk "full".
    std::optional<int> maxPageCount;
};

inline QString recordingFileName()
{
    return QStringLiteral("recordings.sqlite");
}

// Why recording stopped. `none` while all is well.
enum class RecordingFault { none, diskFull, readOnly, locked, corrupt, other };

// What the header shows about recording.
struct RecordingStatus
{
    bool active = false;                     // the writer is running and accepting readings
    RecordingFault fault = RecordingFault::none;
    QString faultDetail;                     // the database's own error text, for the log/tooltip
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
