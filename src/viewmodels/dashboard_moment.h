#pragma once

#include "models/enums.h"
#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"
#include "models/sensor_history.h"
#include "services/history_trend_series.h"

#include <optional>

class AppLocalizations;
class SensorHistoryService;

// Everything the reading area shows, read from the controller (or a replayed session) at one
// refresh.
struct LiveDashboardInput
{
    MatReading reading;
    bool sustainedHighPressure;
    int highPressureStreak;
    PatientPostureMode postureMode;
    SensorHistorySummary historySummary;
    HistoryWindow historyWindow;
    // False for the empty reading shown before the first one.
    bool isReading = true;
    // False when the reading on show is not the patient's now (stale, link lost): the panels are
    // dimmed and the recommendation gives way to "No current data".
    bool hasCurrentData = true;
};

// What one moment of data is made of, whether the live link or a recording supplies it.
struct DashboardMomentSource
{
    // The reading on show; when `isReading` is false, the empty reading standing in for none.
    const MatReading &reading;
    bool isReading;
    int highPressureStreak;
    PatientPostureMode postureMode;
    const SensorHistoryService &history;
    HistoryWindow historyWindow;
    bool hasCurrentData;
};

// One moment as the dashboard shows it: the reading area's input, the trend lines of the history
// window, and the essential advice the care strip echoes (none without current data, as in the
// recommendations panel).
struct DashboardMoment
{
    LiveDashboardInput input;
    TrendSeriesSet trends;
    std::optional<IntelligentRecommendation> advice;
};

// The one place the live view and the replay turn their figures into what the panels show, so
// that a replayed moment looks exactly as it looked live.
DashboardMoment dashboardMoment(const DashboardMomentSource &source, const AppLocalizations &l10n);
