#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"

#include <QString>

#include <deque>
#include <variant>

// What the recorder hands to its writer, in the order it happened. A batch of these is written in
// one transaction.
namespace recording_batch {

struct StartSession
{
    QString source;
    bool simulated = false;
};
struct Reading
{
    MatReading reading;
};
struct Event
{
    RecordedEvent event;
};
struct EndSession
{
    QString reason;
};
// Readings the queue had no room for: counted against the session, which becomes lossy.
struct Dropped
{
    qint64 count = 0;
    qint64 firstUs = 0; // times of the first and last dropped reading
    qint64 lastUs = 0;
};
// Deleting a finished session; `done` is told the outcome.
struct DeleteSession
{
    qint64 sessionId = 0;
    SessionDeletionDone done;
};

using Item = std::variant<StartSession, Reading, Event, EndSession, Dropped, DeleteSession>;
using Batch = std::deque<Item>;

} // namespace recording_batch
