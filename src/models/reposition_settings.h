#pragma once

#include "models/enums.h"

#include <chrono>

// The clinical figures of the repositioning model. Every figure is a default that a care plan may
// change; the model is decision support and never replaces the plan.
class RepositionSettings final
{
public:
    static constexpr std::chrono::minutes minimumInterval{15};
    static constexpr std::chrono::minutes maximumInterval{240};
    static constexpr std::chrono::minutes intervalStep{15};

    // Whole multiples of the step inside the allowed range.
    static bool isValidInterval(std::chrono::minutes interval);

    std::chrono::minutes interval(PatientPostureMode mode) const;
    // Keeps the old value and returns false when `interval` is not valid.
    bool setInterval(PatientPostureMode mode, std::chrono::minutes interval);

    bool alertSound() const { return m_alertSound; }
    void setAlertSound(bool on) { m_alertSound = on; }

    // How long a zone (or the whole mat) must stay relieved for the relief to count.
    std::chrono::milliseconds holdTime(PatientPostureMode mode) const;
    // Holds shorter than the defaults exist for end-to-end runs against the emulator; values
    // below one second or above ten minutes are refused.
    bool setHoldTime(PatientPostureMode mode, std::chrono::milliseconds hold);

    // A turn gives the full interval only when the zones it loads had at least this much relief
    // since they were last loaded: tissue needs time to recover before it carries weight again.
    static constexpr std::chrono::minutes minimumReliefLimit{240};
    std::chrono::minutes minimumRelief() const { return m_minimumRelief; }
    // Whole minutes from 0 (every relief counts) to minimumReliefLimit; false otherwise.
    bool setMinimumRelief(std::chrono::minutes relief);

    bool operator==(const RepositionSettings &) const = default;

private:
    std::chrono::minutes m_seatedInterval{30};
    std::chrono::minutes m_supineInterval{120};
    std::chrono::milliseconds m_seatedHold{15'000};
    std::chrono::milliseconds m_supineHold{60'000};
    std::chrono::minutes m_minimumRelief{30};
    bool m_alertSound = true;
};
