#pragma once

#include "core/clock_and_timers.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Whether frames are still coming: recent from a frame until five seconds pass without another.
// One timer at a time, set for when the newest frame would turn five seconds old, so that a
// steady stream costs no timer per frame.
class DataFreshness final
{
    Q_DISABLE_COPY_MOVE(DataFreshness)

public:
    static constexpr std::chrono::milliseconds staleAfter{5000};

    // `wentStale` runs when the silence reaches staleAfter.
    DataFreshness(std::shared_ptr<ClockAndTimers> clock, std::function<void()> wentStale);

    bool isRecent() const { return m_isRecent; }
    void frameArrived();
    // Whatever arrived so far is from a source that is gone (a new attempt, the simulation
    // stopped): not recent, no timer, until the next frame.
    void forget();
    // No timer fires afterwards (the owner ends).
    void stop() { m_timer.reset(); }

private:
    void check();

    std::shared_ptr<ClockAndTimers> m_clock;
    std::function<void()> m_wentStale;
    std::unique_ptr<TimerHandle> m_timer;
    // Monotonic time.
    std::optional<std::chrono::nanoseconds> m_lastFrameAt;
    bool m_isRecent = false;
};
