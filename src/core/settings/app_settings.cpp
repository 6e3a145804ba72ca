/*
 * Brings numeric settings into their permitted ranges and onto their steps without reporting a
 * change; a caller that wants to warn compares the result with its input.
 */
#include "core/settings/app_settings.h"

#include <algorithm>
#include <cmath>

int AppSettings::clampRepositionMinutes(int minutes)
{
    const int clamped = std::clamp(minutes, minimumRepositionMinutes, maximumRepositionMinutes);
    // Adding half a step (7) before the integer division rounds to the nearest step: 52 gives 45,
    // 53 gives 60.
    const int steps = (clamped + repositionStepMinutes / 2) / repositionStepMinutes;
    return steps * repositionStepMinutes;
}

double AppSettings::clampAsymmetryThreshold(double celsius)
{
    // Infinities also give the default, not the nearer end.
    if (!std::isfinite(celsius))
        return defaultAsymmetryTenths / 10.0;
    const double tenths = std::clamp(std::round(celsius * 10.0), double(minimumAsymmetryTenths),
                                     double(maximumAsymmetryTenths));
    return tenths / 10.0;
}

int AppSettings::clampRetentionDays(int days)
{
    return std::clamp(days, minimumRetentionDays, maximumRetentionDays);
}
