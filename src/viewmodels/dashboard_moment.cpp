/*
 * Builds one dashboard moment from its source: the history is summarized and turned into trend
 * lines over the same window, and advice is added only when the data is current.
 */
#include "viewmodels/dashboard_moment.h"

#include "core/localization/app_localizations.h"
#include "models/high_pressure_streak.h"
#include "services/sensor_history_service.h"

DashboardMoment dashboardMoment(const DashboardMomentSource &source, const AppLocalizations &l10n)
{
    const bool sustained = HighPressureStreak::isSustained(source.highPressureStreak);
    // Filled by position: the values must keep the member order of LiveDashboardInput and
    // DashboardMoment.
    DashboardMoment moment{
        LiveDashboardInput{source.reading, sustained, source.highPressureStreak, source.postureMode,
                           source.history.summarize(source.historyWindow), source.historyWindow,
                           source.isReading, source.hasCurrentData},
        historyTrendSeries(source.history, source.historyWindow), std::nullopt};
    if (source.hasCurrentData)
        moment.advice = IntelligentRecommendation::fromReading(source.reading, sustained, l10n,
                                                               source.postureMode);
    return moment;
}
