#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// Reads the recordings database of a data folder, on the thread that created it. Never writes and
// never creates the file: a folder without recordings simply has no sessions.
class RecordingReader final
{
    Q_DISABLE_COPY_MOVE(RecordingReader)

public:
    explicit RecordingReader(const QString &dataDir);
    ~RecordingReader();

    // False when the file exists but cannot be read; error() says why.
    bool isUsable() const { return !m_error.has_value(); }
    const std::optional<RecordingError> &error() const { return m_error; }
    // The same for the log, in English.
    QString errorText() const { return m_error ? recordingErrorLogText(*m_error) : QString(); }

    QList<SessionInfo> sessions();
    std::optional<SessionInfo> session(qint64 id);

    // Visits the session's readings with from <= time <= to in time order until `visit` returns
    // false. Returns false on a read error.
    bool forEachReading(qint64 sessionId, std::optional<Timestamp> from,
                        std::optional<Timestamp> to,
                        const std::function<bool(const MatReading &)> &visit);
    // Visits the times of all the session's readings in order, without decoding them, until
    // `visit` returns false. False on a read error.
    bool forEachReadingTime(qint64 sessionId, const std::function<bool(Timestamp)> &visit);
    // The number of the session's readings with from <= time <= to; -1 on a read error.
    qint64 readingCount(qint64 sessionId, std::optional<Timestamp> from = {},
                        std::optional<Timestamp> to = {});
    QList<MatReading> readings(qint64 sessionId, std::optional<Timestamp> from = {},
                               std::optional<Timestamp> to = {});
    // The session's events (and those recorded between its start and end while no session was
    // open), in time order, limited to from..to.
    QList<RecordedEvent> events(const SessionInfo &session, std::optional<Timestamp> from = {},
                                std::optional<Timestamp> to = {});

    // The newest event of `kind` strictly before `before`, in any session or none.
    std::optional<RecordedEvent> lastEventBefore(const QString &kind, Timestamp before);

    // Bytes on disk: the database and its write-ahead log.
    static qint64 bytesUsed(const QString &dataDir);

    // Asked every `interruptionStride` readings of forEachReading (and forEachReadingTime) with
    // the number visited so far
    // in that walk; returning false stops the walk, which then fails with wasInterrupted() set.
    // Work built on the reader (a report) can so be followed and stopped without knowing it.
    using Interruption = std::function<bool(qint64 visited)>;
    static constexpr qint64 interruptionStride = 256;
    void setInterruption(Interruption interruption) { m_interruption = std::move(interruption); }
    bool wasInterrupted() const { return m_interrupted; }

private:
    bool open(const QString &path, bool immutable);
    void closeConnection();

    QString m_connectionName;
    QSqlDatabase m_db;
    std::optional<RecordingError> m_error;
    Interruption m_interruption;
    bool m_interrupted = false;
};
