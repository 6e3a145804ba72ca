#pragma once

#include "models/reposition_monitor.h"

#include <QString>

#include <optional>

// A care event as the recording stores it: a stable kind and machine-readable details. These
// names are on disk and on the ward's wire; they never follow a change of a display text.
struct RecordedCareEvent
{
    QString kind;
    QString details;
};

// A state's stable name in the record ("on_schedule", "due_soon", "overdue", ...).
QString careStateName(CareState state);

// The care plan in force as a session starts (`care_plan`): the posture mode and both intervals,
// so that a report or a replay judges each stretch by the plan it was recorded under.
RecordedCareEvent recordedCarePlan(PatientPostureMode mode, const RepositionSettings &settings);

// None for the events recorded elsewhere (posture and data changes come from the link).
std::optional<RecordedCareEvent> recordedCareEvent(const CareEvent &event);
