#pragma once

// Time for the benchmarks that drive it themselves: nothing runs on its own, so a measurement
// times the code and not a timer's wait.

#include "core/clock_and_timers.h"
#include "core/timestamp.h"

#include <chrono>
#include <memory>
#include <vector>

namespace bench {

// The wall time the benchmarks' generated readings start from (December 2025).
inline const Timestamp origin{std::chrono::seconds(1'765'000'000)};

// Time moved by hand: `now` is set by the benchmark, and a timer fires only when the benchmark
// calls its callback (the periodic ones are kept in `periodic`, in the order they were started;
// a single shot never fires).
class SteppedClock final : public ClockAndTimers
{
public:
    std::chrono::nanoseconds monotonicNow() const override { return now; }
    Timestamp wallNow() const override
    {
        return origin + std::chrono::duration_cast<std::chrono::microseconds>(now);
    }
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds, Callback) override
    {
        return std::make_unique<TimerHandle>();
    }
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds,
                                               Callback callback) override
    {
        periodic.push_back(std::move(callback));
        return std::make_unique<TimerHandle>();
    }

    std::vector<Callback> periodic;
    std::chrono::nanoseconds now{std::chrono::seconds(1000)};
};

} // namespace bench
