#include "viewmodels/reconnect_backoff.h"

#include <algorithm>
#include <utility>

ReconnectBackoff::ReconnectBackoff(std::shared_ptr<ClockAndTimers> clock,
                                   std::function<void()> attempt)
    : m_clock(std::move(clock))
    , m_attempt(std::move(attempt))
{}

void ReconnectBackoff::update(bool linkLost)
{
    if (!m_enabled || !linkLost) {
        m_timer.reset();
        return;
    }
    if (m_timer)
        return;
    const auto delay = delays[std::min<std::size_t>(m_attempts, delays.size() - 1)];
    m_timer = m_clock->startSingleShot(delay, [this] { fire(); });
}

void ReconnectBackoff::reset()
{
    m_attempts = 0;
    m_timer.reset();
}

void ReconnectBackoff::fire()
{
    // Destroying the handle from inside its own callback is harmless; the attempt may schedule
    // the next one.
    m_timer.reset();
    if (!m_enabled)
        return;
    ++m_attempts;
    m_attempt();
}
