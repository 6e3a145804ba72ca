/*
 * Keeps a care plan's figures within limits: each setter here checks its value first and returns
 * false with the old figure untouched, so the getters hand out defaults or accepted values. Any
 * mode other than seated reads and writes the supine figures.
 */
#include "models/reposition_settings.h"

using namespace std::chrono;

bool RepositionSettings::isValidInterval(minutes interval)
{
    // Both ends pass. 45 minutes is valid (45 % 15 is 0), while 50 leaves 5 and is refused.
    return interval >= minimumInterval && interval <= maximumInterval
           && interval.count() % intervalStep.count() == 0;
}

minutes RepositionSettings::interval(PatientPostureMode mode) const
{
    return mode == PatientPostureMode::seated ? m_seatedInterval : m_supineInterval;
}

bool RepositionSettings::setInterval(PatientPostureMode mode, minutes interval)
{
    if (!isValidInterval(interval))
        return false;
    (mode == PatientPostureMode::seated ? m_seatedInterval : m_supineInterval) = interval;
    return true;
}

milliseconds RepositionSettings::holdTime(PatientPostureMode mode) const
{
    return mode == PatientPostureMode::seated ? m_seatedHold : m_supineHold;
}

bool RepositionSettings::setMinimumRelief(minutes relief)
{
    if (relief < minutes(0) || relief > minimumReliefLimit)
        return false;
    m_minimumRelief = relief;
    return true;
}

bool RepositionSettings::setHoldTime(PatientPostureMode mode, milliseconds hold)
{
    // The units are converted before comparing, so 999 ms is refused while 1000 ms and 600000 ms
    // pass.
    if (hold < seconds(1) || hold > minutes(10))
        return false;
    (mode == PatientPostureMode::seated ? m_seatedHold : m_supineHold) = hold;
    return true;
}
