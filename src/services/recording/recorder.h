#pragma once

#include "models/mat_reading.h"
#include "services/recording/recording_types.h"
#include "services/recording/session_list.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ClockAndTimers;
class RecordingWriter;
class TimerHandle;

// The GUI side of recording: decides where sessions begin and end and hands readings and events to
// the writer thread. Every call returns at once; nothing here waits for the disk.
//
// A session starts with the first reading of a source (a device URL, or "simulation") and ends when
// the source changes, when the wall clock goes back, when close() is called, or when no reading
// arrived for `sessionGap` on the injected clock.
//
// After a write fault the writer is asked to try again after `firstRetry`, doubling up to
// `longestRetry`, on the injected clock; readings go on being queued (bounded) meanwhile.
class Recorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Recorder)

public:
    Recorder(RecordingSettings settings, ClockAndTimers &clock, QObject *parent = nullptr);
    ~Recorder() override;

    // Records a published reading of `source`.
    void record(const MatReading &reading, const QString &source);
    // Records an event stamped with the clock's wall time.
    void recordEvent(const QString &kind, const QString &details = {});
    // Longest note kept; a longer one is cut here.
    static constexpr int maxNoteLength = 500;
    // The note as it is kept: cut at maxNoteLength, never inside a character.
    static QString keptNote(const QString &text);
    // Records the carer's note, as typed (cut at maxNoteLength), as a `note` event. False, and
    // nothing recorded, for a blank note or when recording has stopped.
    bool recordNote(const QString &text);
    // Deletes a finished session of this recorder's folder on the writer's thread (see
    // RecordingWriter::deleteSession); `done` runs on this thread. False when recording has
    // stopped: the caller then deletes through a connection of its own.
    bool deleteSession(qint64 sessionId, SessionDeletionDone done);
    // Ends the session and writes everything queued; later calls are ignored.
    void close();

    RecordingStatus status() const { return m_status; }
    QString databasePath() const;
    QString dataDir() const { return m_settings.dataDir; }

signals:
    void statusChanged();
    // A new session began with the reading being recorded: whatever the session needs to say
    // about itself from its start (the care plan in force) is recorded from here, before that
    // reading reaches the disk.
    void sessionStarted();
    // Readings committed since start; for tools and tests that wait for the disk.
    void batchCommitted(qint64 committedReadings);
    // An event (a note included) was handed to the writer, stamped `time`: the ward link
    // forwards the care events from here, so that the ward sees what the recording keeps.
    void eventRecorded(Timestamp time, const QString &kind, const QString &details);

private:
    void onFault(RecordingFault fault, const QString &detail, bool final);
    void endSession(const QString &reason);
    void armGapTimer(std::chrono::nanoseconds delay);
    void checkGap();

    RecordingSettings m_settings;
    ClockAndTimers &m_clock;
    std::unique_ptr<RecordingWriter> m_writer;
    std::unique_ptr<TimerHandle> m_gapTimer;
    std::unique_ptr<TimerHandle> m_retryTimer;
    std::chrono::milliseconds m_retryDelay {m_settings.firstRetry};
    Timestamp m_lastReadingTime {};
    RecordingStatus m_status;
    bool m_inSession = false;
    bool m_closed = false;
    QString m_source;
    std::chrono::nanoseconds m_lastReadingAt {0};
};
