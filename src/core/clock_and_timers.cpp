/*
 * Runs callbacks from Qt timers and reads the steady and wall clocks. Both start calls go through
 * start(), which files the callback under the Qt timer id and returns a Handle owning the
 * cancellation. timerEvent() looks the id up again and runs the callback, so timers fire only
 * while the thread's event loop runs.
 */
#include "core/clock_and_timers.h"

#include <QTimerEvent>

#include <algorithm>

TimerHandle::~TimerHandle() = default;

ClockAndTimers::~ClockAndTimers() = default;

class SystemClockAndTimers::Handle final : public TimerHandle
{
public:
    Handle(std::weak_ptr<SystemClockAndTimers *> owner, int timerId)
        : m_owner(std::move(owner))
        , m_timerId(timerId)
    {}

    ~Handle() override
    {
        // Both checks are needed: lock() fails once the owner's m_self is gone or was never given,
        // and the inner pointer is null from the moment the owner's destructor body has run.
        if (const auto owner = m_owner.lock(); owner && *owner)
            (*owner)->cancel(m_timerId);
    }

private:
    std::weak_ptr<SystemClockAndTimers *> m_owner;
    int m_timerId;
};

SystemClockAndTimers::SystemClockAndTimers()
    : m_self(std::make_shared<SystemClockAndTimers *>(this))
{}

// Stored callbacks may themselves own handles. m_entries is destroyed after m_self, so those
// handles find no owner and do not call cancel() on a half-destroyed object.
SystemClockAndTimers::~SystemClockAndTimers()
{
    *m_self = nullptr;
}

std::chrono::nanoseconds SystemClockAndTimers::monotonicNow() const
{
    // steady_clock is CLOCK_MONOTONIC here, the clock QElapsedTimer uses as well.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Timestamp SystemClockAndTimers::wallNow() const
{
    return nowTimestamp();
}

std::unique_ptr<TimerHandle> SystemClockAndTimers::startSingleShot(std::chrono::milliseconds delay,
                                                                   Callback callback)
{
    return start(delay, std::move(callback), false);
}

std::unique_ptr<TimerHandle> SystemClockAndTimers::startPeriodic(std::chrono::milliseconds period,
                                                                 Callback callback)
{
    return start(period, std::move(callback), true);
}

std::unique_ptr<TimerHandle> SystemClockAndTimers::start(std::chrono::milliseconds interval,
                                                         Callback callback, bool periodic)
{
    // Precise timers: the throttle's 120 ms and the notice spacing must not drift by the 5 %
    // a coarse timer allows.
    const int id = startTimer(std::max(interval, std::chrono::milliseconds(0)), Qt::PreciseTimer);
    // Qt returns id 0 when no timer could be started. The caller still gets a non-null handle, but
    // it has no owner, and the callback is dropped without running.
    if (id == 0)
        return std::make_unique<Handle>(std::weak_ptr<SystemClockAndTimers *>(), 0);
    m_entries.emplace(id, Entry{std::move(callback), periodic});
    return std::make_unique<Handle>(m_self, id);
}

void SystemClockAndTimers::cancel(int timerId)
{
    // A one-shot that has fired already removed its entry, so its handle finds nothing here and
    // killTimer() is not called again.
    if (m_entries.erase(timerId) > 0)
        killTimer(timerId);
}

void SystemClockAndTimers::timerEvent(QTimerEvent *event)
{
    const auto found = m_entries.find(event->timerId());
    if (found == m_entries.end()) {
        killTimer(event->timerId());
        return;
    }
    // Take a copy (periodic) or the entry itself (one-shot) before calling: the callback may
    // cancel this very timer and so destroy the stored function.
    Callback callback;
    if (found->second.periodic) {
        callback = found->second.callback;
    } else {
        callback = std::move(found->second.callback);
        // Qt timers repeat until killed, so a one-shot is stopped before its callback runs; a
        // nested event loop inside the callback cannot fire it twice. The id is read through the
        // iterator, so this must precede the erase.
        killTimer(found->first);
        m_entries.erase(found);
    }
    if (callback)
        callback();
}
