#pragma once

// How many readings a recording folder holds, as its readers count them.

#include "services/recording/recording_reader.h"

#include <QString>

#include <optional>

namespace bench {

// Every session's readings in `dir`, but those of session `except` when one is given.
inline qint64 storedReadings(const QString &dir, std::optional<qint64> except = std::nullopt)
{
    qint64 total = 0;
    RecordingReader reader(dir);
    for (const SessionInfo &session : reader.sessions())
        if (session.id != except)
            total += session.readingCount;
    return total;
}

} // namespace bench
