#pragma once

// The readings the widget benchmarks replay, and what the screen hands the reading area for each
// of them: the same seeded draw, one a second from `origin`, so that a figure of one benchmark
// can be set beside another's.

#include "models/high_pressure_streak.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "services/sensor_history_service.h"
#include "stepped_clock.h"
#include "viewmodels/dashboard_moment.h"

#include <chrono>
#include <vector>

namespace bench {

// `count` simulated readings drawn from seed 2024, a second apart from `origin`, marked as from
// the simulation or not (`markedSimulated`).
inline std::vector<MatReading> drawnReadings(int count, bool markedSimulated)
{
    SystemRandomSource random(2024);
    std::vector<MatReading> readings;
    for (int i = 0; i < count; ++i) {
        const MatReading drawn = MatReading::simulated(random);
        readings.emplace_back(drawn.pressures(), drawn.temperatures(), drawn.ntcValid(),
                              origin + std::chrono::seconds(i), markedSimulated);
    }
    return readings;
}

// For each reading, what the screen hands the reading area once it is published: the streak the
// controller counted and the five-minute history summary after recording it.
inline std::vector<LiveDashboardInput> dashboardInputs(const std::vector<MatReading> &readings,
                                                       PatientPostureMode mode)
{
    SensorHistoryService history;
    HighPressureStreak streak;
    std::vector<LiveDashboardInput> inputs;
    for (const MatReading &reading : readings) {
        history.record(reading);
        streak.add(reading.highPressurePointCount() > 0);
        inputs.push_back({reading, streak.isSustained(), streak.count(), mode,
                          history.summarize(HistoryWindow::fiveMinutes),
                          HistoryWindow::fiveMinutes});
    }
    return inputs;
}

} // namespace bench
