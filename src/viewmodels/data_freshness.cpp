/*
 * Each frame stores its arrival time and starts a timer only if none is running. When the timer
 * ends, check() measures the silence: it either waits again for the rest of the limit, or clears
 * the flag and calls the callback.
 */
#include "viewmodels/data_freshness.h"

#include <utility>

DataFreshness::DataFreshness(std::shared_ptr<ClockAndTimers> clock, std::function<void()> wentStale)
    : m_clock(std::move(clock))
    , m_wentStale(std::move(wentStale))
{}

void DataFreshness::frameArrived()
{
    m_lastFrameAt = m_clock->monotonicNow();
    m_isRecent = true;
    if (!m_timer)
        m_timer = m_clock->startSingleShot(staleAfter, [this] { check(); });
}

void DataFreshness::forget()
{
    m_isRecent = false;
    m_timer.reset();
}

void DataFreshness::check()
{
    m_timer.reset();
    if (!m_lastFrameAt)
        return;
    const std::chrono::nanoseconds silence = m_clock->monotonicNow() - *m_lastFrameAt;
    if (silence < staleAfter) {
        // Frames kept coming: look again when the newest of them would be five seconds old.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(staleAfter - silence);
        // If the newest frame is 1.2 s old, 3.8 s remain; rounding up keeps the timer from ending
        // just short of the limit.
        m_timer = m_clock->startSingleShot(remaining, [this] { check(); });
        return;
    }
    m_isRecent = false;
    m_wentStale();
}
