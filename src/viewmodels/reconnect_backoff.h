#pragma once

#include "core/clock_and_timers.h"

#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

// When to try the device again by itself after the link is lost: 2, 4, 8, 16 s after the first,
// second, third and fourth attempt, then every 30 s, until a link comes up or the user acts.
class ReconnectBackoff final
{
    Q_DISABLE_COPY_MOVE(ReconnectBackoff)

public:
    static constexpr std::array<std::chrono::milliseconds, 5> delays{
        std::chrono::milliseconds(2000), std::chrono::milliseconds(4000),
        std::chrono::milliseconds(8000), std::chrono::milliseconds(16000),
        std::chrono::milliseconds(30000)};

    // `attempt` runs when a scheduled wait is over, after the count went up.
    ReconnectBackoff(std::shared_ptr<ClockAndTimers> clock, std::function<void()> attempt);

    // On by default. Turning it off cancels nothing by itself: the owner's next update() does.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isScheduled() const { return m_timer != nullptr; }
    // Automatic attempts since the last success, user action or reset().
    int attemptCount() const { return m_attempts; }

    // While the link is lost (and retrying is on), an attempt is scheduled after the delay its
    // count calls for, unless one already is; otherwise the scheduled one is cancelled.
    void update(bool linkLost);
    // The user acted (or the controller ends): back to the first delay, nothing scheduled.
    void reset();
    // A link came up: the next loss waits the first delay again.
    void linkEstablished() { m_attempts = 0; }
    // No attempt is made afterwards (the owner ends); the count stays as it was.
    void stop() { m_timer.reset(); }

private:
    void fire();

    std::shared_ptr<ClockAndTimers> m_clock;
    std::function<void()> m_attempt;
    std::unique_ptr<TimerHandle> m_timer;
    bool m_enabled = true;
    int m_attempts = 0;
};
