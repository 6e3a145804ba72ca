#pragma once

#include "core/timestamp.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

// A running timer. Destroying the handle cancels the timer; destroying it after a one-shot timer
// fired, or from inside its own callback, is harmless.
class TimerHandle
{
public:
    virtual ~TimerHandle();
};

// Time as the device link sees it: a monotonic clock for intervals (throttle, notice spacing),
// the wall clock for reading timestamps, and one-shot and periodic timers. Injected so that tests
// drive time by hand instead of waiting for it.
class ClockAndTimers
{
public:
    using Callback = std::function<void()>;

    virtual ~ClockAndTimers();

    // Elapsed time since an arbitrary fixed origin; never goes backwards.
    virtual std::chrono::nanoseconds monotonicNow() const = 0;
    // Local wall-clock time with microsecond resolution.
    virtual Timestamp wallNow() const = 0;
    // Runs `callback` once after `delay`, unless the handle is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle>
    startSingleShot(std::chrono::milliseconds delay, Callback callback) = 0;
    // Runs `callback` every `period` until the handle is destroyed.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle>
    startPeriodic(std::chrono::milliseconds period, Callback callback) = 0;
};

// Production clock: QElapsedTimer-style monotonic time, the system clock, and Qt timers of the
// thread's event loop.
class SystemClockAndTimers final : public QObject, public ClockAndTimers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemClockAndTimers)

public:
    SystemClockAndTimers();
    ~SystemClockAndTimers() override;

    std::chrono::nanoseconds monotonicNow() const override;
    Timestamp wallNow() const override;
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 Callback callback) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds period,
                                               Callback callback) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    class Handle;
    struct Entry
    {
        Callback callback;
        bool periodic = false;
    };

    std::unique_ptr<TimerHandle> start(std::chrono::milliseconds interval, Callback callback,
                                       bool periodic);
    void cancel(int timerId);

    // Keyed by Qt timer id. A callback may cancel any timer, itself included, so entries are
    // never touched while their callback runs.
    std::unordered_map<int, Entry> m_entries;
    // Shared with the handles, so that a handle outliving this object cancels nothing.
    std::shared_ptr<SystemClockAndTimers *> m_self;
};
