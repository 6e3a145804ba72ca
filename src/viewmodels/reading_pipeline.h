#pragma once

#include "core/clock_and_timers.h"
#include "models/high_pressure_streak.h"
#include "models/mat_reading.h"
#include "services/sensor_history_service.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What happens to each reading on its way to the screen: it counts in the high-pressure streak at
// once; it is published at most once per 120 ms (within that interval the newest waits, and the
// ones it replaces are dropped); a published reading goes into the history. The streak and the
// history each hold one source: a reading from the other (device or simulation) starts them afresh.
class ReadingPipeline final
{
    Q_DISABLE_COPY_MOVE(ReadingPipeline)

public:
    static constexpr std::chrono::milliseconds minimumPublishInterval{120};

    using Publish = std::function<void(const MatReading &reading)>;
    // `publish` hears of every published reading, after the history has it.
    ReadingPipeline(std::shared_ptr<ClockAndTimers> clock, Publish publish);

    void add(const MatReading &reading);
    // Nothing is published afterwards; a waiting reading is dropped.
    void close();

    const HighPressureStreak &streak() const { return m_streak; }
    const SensorHistoryService &history() const { return m_history; }
    // Timestamp of the newest published reading; none before the first.
    std::optional<Timestamp> lastReadingTime() const { return m_lastReadingTime; }

private:
    enum class Source { none, device, simulation };
    static Source sourceOf(const MatReading &reading)
    {
        return reading.isSimulated() ? Source::simulation : Source::device;
    }
    void flush();

    std::shared_ptr<ClockAndTimers> m_clock;
    Publish m_publish;
    HighPressureStreak m_streak;
    Source m_streakSource = Source::none;
    SensorHistoryService m_history;
    Source m_historySource = Source::none;
    std::optional<MatReading> m_pending;
    std::unique_ptr<TimerHandle> m_timer;
    // Monotonic time.
    std::optional<std::chrono::nanoseconds> m_lastPublishedAt;
    std::optional<Timestamp> m_lastReadingTime;
    bool m_isClosed = false;
};
