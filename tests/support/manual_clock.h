#pragma once

// A manual clock for tests: virtual time whose timers fire only when the test advances it.

#include "core/clock_and_timers.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

// Virtual time. advance() moves it forward and fires every timer that falls due on the way, in
// order of due time (ties in order of scheduling), with the clock set to each timer's due time.
class ManualClock final : public ClockAndTimers
{
public:
    // Starts well away from zero so that no code can confuse "time zero" with "never".
    ManualClock()
        : m_state(std::make_shared<State>())
    {}

    std::chrono::nanoseconds monotonicNow() const override { return m_state->now; }
    Timestamp wallNow() const override
    {
        return wallOrigin() + std::chrono::duration_cast<std::chrono::microseconds>(m_state->now);
    }
    static Timestamp wallOrigin()
    {
        // 2026-01-01T08:00:00Z: a fixed day makes history timestamps predictable.
        return Timestamp(std::chrono::seconds(1767254400));
    }

    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 Callback callback) override
    {
        return schedule(delay, std::chrono::milliseconds(0), std::move(callback));
    }
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds period,
                                               Callback callback) override
    {
        return schedule(period, std::max(period, std::chrono::milliseconds(1)),
                        std::move(callback));
    }

    void advance(std::chrono::nanoseconds by)
    {
        const std::chrono::nanoseconds target = m_state->now + by;
        for (;;) {
            auto next = m_state->timers.end();
            for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
                if (it->second.due > target)
                    continue;
                if (next == m_state->timers.end()
                    || std::pair(it->second.due, it->second.sequence)
                           < std::pair(next->second.due, next->second.sequence))
                    next = it;
            }
            if (next == m_state->timers.end())
                break;
            m_state->now = next->second.due;
            Callback callback;
            if (next->second.period.count() > 0) {
                next->second.due += next->second.period;
                next->second.sequence = m_state->nextSequence++;
                callback = next->second.callback;
            } else {
                callback = std::move(next->second.callback);
                m_state->timers.erase(next);
            }
            callback();
        }
        m_state->now = target;
    }

    int activeTimerCount() const { return int(m_state->timers.size()); }

private:
    struct Timer
    {
        std::chrono::nanoseconds due;
        std::chrono::nanoseconds period;
        Callback callback;
        quint64 sequence;
    };
    struct State
    {
        std::chrono::nanoseconds now = std::chrono::seconds(1000);
        std::map<int, Timer> timers;
        int nextId = 1;
        quint64 nextSequence = 0;
    };
    class Handle final : public TimerHandle
    {
    public:
        Handle(std::weak_ptr<State> state, int id)
            : m_state(std::move(state))
            , m_id(id)
        {}
        ~Handle() override
        {
            if (const auto state = m_state.lock())
                state->timers.erase(m_id);
        }

    private:
        std::weak_ptr<State> m_state;
        int m_id;
    };

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                          std::chrono::milliseconds period, Callback callback)
    {
        const int id = m_state->nextId++;
        m_state->timers.emplace(id,
                                Timer{m_state->now + std::max(delay, std::chrono::milliseconds(0)),
                                      period, std::move(callback), m_state->nextSequence++});
        return std::make_unique<Handle>(m_state, id);
    }

    std::shared_ptr<State> m_state;
};
