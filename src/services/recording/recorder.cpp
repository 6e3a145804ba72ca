/*
 * Splits a stream of readings into sessions and passes starts, readings, events and ends to the
 * writer in call order, which is also how the file tells what belongs to which session. Elapsed
 * time on the monotonic clock decides gaps, while the readings' own timestamps reveal a wall clock
 * set back. The writer answers through signals, which update the shared status and drive the retry
 * timer. Once closed, the recorder takes nothing more and a late recovery cannot reactivate it.
 */
#include "services/recording/recorder.h"

#include "core/logging/log_categories.h"
#include "services/recording/recorded_event_kinds.h"
#include "services/recording/recording_writer.h"
#include "core/clock_and_timers.h"

// `settings` is moved from first, so the writer is built from m_settings, which must stay declared
// before m_writer.
Recorder::Recorder(RecordingSettings settings, ClockAndTimers &clock, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_clock(clock)
    , m_writer(std::make_unique<RecordingWriter>(m_settings, clock.wallNow()))
{
    m_status.active = true;
    // With `this` as context, Qt runs the handler on this object's thread even if the signal comes
    // from another, so m_status needs no lock.
    QObject::connect(m_writer.get(), &RecordingWriter::faulted, this,
                     [this](RecordingFault fault, const QString &detail, bool final) {
                         onFault(fault, detail, final);
                     });
    QObject::connect(m_writer.get(), &RecordingWriter::recovered, this, [this] {
        m_retryTimer.reset();
        m_retryDelay = m_settings.firstRetry;
        if (m_closed)
            return;
        m_status.active = true;
        m_status.fault = RecordingFault::none;
        m_status.faultDetail.clear();
        m_status.retrying = false;
        emit statusChanged();
    });
    QObject::connect(m_writer.get(), &RecordingWriter::retentionRefused, this,
                     [this](Timestamp newest) {
                         m_status.retentionRefusedNewest = newest;
                         emit statusChanged();
                     });
    QObject::connect(m_writer.get(), &RecordingWriter::corruptFileReplaced, this,
                     [this](const QString &file) {
                         m_status.movedAsideFile = file;
                         emit statusChanged();
                     });
    QObject::connect(m_writer.get(), &RecordingWriter::batchCommitted, this,
                     &Recorder::batchCommitted);
}

Recorder::~Recorder()
{
    close();
}

QString Recorder::databasePath() const
{
    return m_writer->databasePath();
}

void Recorder::onFault(RecordingFault fault, const QString &detail, bool final)
{
    m_status.active = false;
    m_status.fault = fault;
    m_status.faultDetail = detail;
    // Retrying also decides whether record() still accepts readings: after a final fault it
    // refuses them.
    m_status.retrying = !final && !m_closed;
    if (m_status.retrying) {
        // 5 s, 10 s, 20 s... up to a minute: a lock by a backup program clears quickly, a full
        // disk waits for someone; the retries must not wear the disk either way.
        const auto delay = m_retryDelay;
        // The current delay was copied first, so the first wait is firstRetry itself. With a
        // one-minute limit, 40 s doubles to 80 s and is kept as 60 s.
        m_retryDelay = std::min(m_retryDelay * 2, m_settings.longestRetry);
        qCInfo(lcRecording, "next recording attempt in %lld s",
               qint64(std::chrono::duration_cast<std::chrono::seconds>(delay).count()));
        m_retryTimer = m_clock.startSingleShot(delay, [this] { m_writer->retry(); });
    } else {
        m_gapTimer.reset();
        m_retryTimer.reset();
    }
    emit statusChanged();
}

void Recorder::record(const MatReading &reading, const QString &source)
{
    if (m_closed || (m_status.fault != RecordingFault::none && !m_status.retrying))
        return;
    const auto now = m_clock.monotonicNow();
    if (m_inSession) {
        // The source is compared first: with a 10 s gap, another source's reading after 12 s of
        // silence ends the session as source_change, not gap.
        if (source != m_source) {
            endSession(QStringLiteral("source_change"));
        } else if (now - m_lastReadingAt >= m_settings.sessionGap) {
            endSession(QStringLiteral("gap"));
        } else if (reading.timestamp() < m_lastReadingTime) {
            // The wall clock was set back: readings of one session stay in time order, and an
            // export never shows a hole or an overlap that did not happen.
            qCWarning(lcRecording, "the clock went back by %lld ms; a new session starts",
                      qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 m_lastReadingTime - reading.timestamp())
                                 .count()));
            endSession(QStringLiteral("clock_change"));
        }
    }
    // Also reached when a session was just ended above, so the reading that ended it opens the
    // next one.
    if (!m_inSession) {
        m_inSession = true;
        m_source = source;
        m_writer->startSession(source, source == simulationSource());
        if (m_status.droppedReadings != 0) {
            m_status.droppedReadings = 0;
            emit statusChanged();
        }
        // Armed once a session, not at each reading; checkGap() re-arms it for the time left.
        armGapTimer(m_settings.sessionGap);
        emit sessionStarted();
    }
    // Updated before the push, so a reading the writer refuses still keeps the session alive.
    m_lastReadingAt = now;
    m_lastReadingTime = reading.timestamp();
    if (!m_writer->pushReading(reading)) {
        // At most one a published reading (a few a second): the header's count stays exact.
        ++m_status.droppedReadings;
        emit statusChanged();
    }
}

void Recorder::recordEvent(const QString &kind, const QString &details)
{
    if (m_closed)
        return;
    const Timestamp time = m_clock.wallNow();
    m_writer->pushEvent(RecordedEvent {time, kind, details});
    emit eventRecorded(time, kind, details);
}

bool Recorder::recordNote(const QString &text)
{
    // Stricter than record(): a note is refused during retries too, while readings are still
    // queued.
    if (m_closed || !m_status.active || text.trimmed().isEmpty())
        return false;
    recordEvent(recordedEventName(RecordedEventKind::note), keptNote(text));
    return true;
}

QString Recorder::keptNote(const QString &text)
{
    // Counts UTF-16 units: if a pair occupies units 499 and 500, the cut at 500 moves back to 499.
    qsizetype length = std::min<qsizetype>(text.size(), maxNoteLength);
    // Never half a character: a cut between a surrogate pair would store invalid text.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

bool Recorder::deleteSession(qint64 sessionId, SessionDeletionDone done)
{
    // Also refuses while a fault is being retried; `done` is then not called.
    if (m_closed || m_status.fault != RecordingFault::none)
        return false;
    return m_writer->deleteSession(sessionId, std::move(done));
}

void Recorder::close()
{
    if (m_closed)
        return;
    // The end must be queued before the writer stops, and m_closed set before stop() keeps a fault
    // reported from then on from scheduling a retry.
    if (m_inSession)
        endSession(QStringLiteral("closed"));
    m_closed = true;
    m_retryTimer.reset();
    m_writer->stop();
    m_status.active = false;
}

void Recorder::endSession(const QString &reason)
{
    m_writer->endSession(reason);
    m_inSession = false;
    m_gapTimer.reset();
}

void Recorder::armGapTimer(std::chrono::nanoseconds delay)
{
    // At least a millisecond, so a timer never re-arms itself for "now" in a loop.
    const auto ms = std::max(std::chrono::milliseconds(1),
                             std::chrono::ceil<std::chrono::milliseconds>(delay));
    m_gapTimer = m_clock.startSingleShot(ms, [this] { checkGap(); });
}

void Recorder::checkGap()
{
    if (!m_inSession)
        return;
    const auto silent = m_clock.monotonicNow() - m_lastReadingAt;
    // With a 10 s gap and the last reading 3 s ago, the timer is set for the remaining 7 s.
    if (silent >= m_settings.sessionGap)
        endSession(QStringLiteral("gap"));
    else
        armGapTimer(m_settings.sessionGap - silent);
}
