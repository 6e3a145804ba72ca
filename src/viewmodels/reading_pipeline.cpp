/*
 * Each reading updates the streak at once and then takes the single waiting place. flush() moves
 * it from there to the history and on to the callback, either directly or when the timer ends.
 */
#include "viewmodels/reading_pipeline.h"

#include <utility>

ReadingPipeline::ReadingPipeline(std::shared_ptr<ClockAndTimers> clock, Publish publish)
    : m_clock(std::move(clock))
    , m_publish(std::move(publish))
{}

void ReadingPipeline::add(const MatReading &reading)
{
    // A streak of one source says nothing about the other.
    if (sourceOf(reading) != m_streakSource) {
        m_streakSource = sourceOf(reading);
        m_streak.reset();
    }
    m_streak.add(reading.highPressurePointCount() > 0);

    m_pending = reading;
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    // With the last publication at 0 ms, a reading at 50 ms starts a 70 ms timer, and another at
    // 90 ms only replaces the waiting one.
    if (!m_lastPublishedAt || now - *m_lastPublishedAt >= minimumPublishInterval) {
        flush();
    } else if (!m_timer) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            minimumPublishInterval - (now - *m_lastPublishedAt));
        m_timer = m_clock->startSingleShot(remaining, [this] { flush(); });
    }
}

void ReadingPipeline::close()
{
    m_isClosed = true;
    m_timer.reset();
    m_pending.reset();
}

void ReadingPipeline::flush()
{
    m_timer.reset();
    if (!m_pending || m_isClosed)
        return;
    const MatReading reading = std::move(*m_pending);
    // The place is emptied and the time noted before the callback runs, so a reading added from
    // inside it is held to the interval.
    m_pending.reset();
    m_lastPublishedAt = m_clock->monotonicNow();
    m_lastReadingTime = reading.timestamp();
    // The history is a record of one source: simulated figures never mix with the patient's.
    if (m_historySource != Source::none && sourceOf(reading) != m_historySource)
        m_history = SensorHistoryService();
    m_historySource = sourceOf(reading);
    m_history.record(reading);
    m_publish(reading);
}
