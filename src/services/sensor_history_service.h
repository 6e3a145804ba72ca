#pragma once

#include "models/enums.h"
#include "models/sensor_history.h"
#include "models/timestamp.h"
#include "services/history_ring.h"

#include <chrono>
#include <optional>

class MatReading;

// The bounded in-memory history of the readings shown on the dashboard: at most one reading per
// second, nothing older than 30 minutes before the newest one, at most 1800 entries per list.
// Every accepted reading adds one pressure entry and one temperature entry with the same
// timestamp. Nothing is persisted; the history starts empty with every run.
class SensorHistoryService final
{
public:
    static constexpr std::chrono::microseconds retention = std::chrono::minutes(30);
    static constexpr std::chrono::microseconds minimumInterval = std::chrono::seconds(1);
    static constexpr int maxEntries = 1800;
    // Share of a window's duration the history must span for the window to count as complete.
    static constexpr double completeWindowFraction = 0.8;
    // A cell counts as loaded in a sample when its raw value is at least this.
    static constexpr int sustainedLoadThreshold = 2200;

    SensorHistoryService();

    // Stores the reading when it comes at least 1 s after the last stored one; returns whether
    // it was stored. A reading stamped before the last stored one is refused as well.
    bool record(const MatReading &reading);

    // The window ends at the newest stored reading, not at the wall clock.
    SensorHistorySummary summarize(HistoryWindow window) const;

    // Oldest first. Entries never change once stored.
    const HistoryRing<PressureHistoryEntry> &pressureHistory() const { return m_pressureHistory; }
    const HistoryRing<TemperatureHistoryEntry> &temperatureHistory() const
    {
        return m_temperatureHistory;
    }
    std::optional<Timestamp> lastRecordedAt() const { return m_lastRecordedAt; }

private:
    void prune(Timestamp newest);
    std::optional<Timestamp> latestTimestamp() const;

    // One slot more than the cap: a reading is appended first and the cap applied after.
    HistoryRing<PressureHistoryEntry> m_pressureHistory{maxEntries + 1};
    HistoryRing<TemperatureHistoryEntry> m_temperatureHistory{maxEntries + 1};
    std::optional<Timestamp> m_lastRecordedAt;
};
