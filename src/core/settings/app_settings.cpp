#include "core/settings/app_settings.h"

#include <algorithm>

int AppSettings::clampRepositionMinutes(int minutes)
{
    const int clamped = std::clamp(minutes, minimumRepositionMinutes, maximumRepositionMinutes);
    const int steps = (clamped + repositionStepMinutes / 2) / repositionStepMinutes;
    return steps * repositionStepMinutes;
}
