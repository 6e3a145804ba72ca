#pragma once

#include "models/reposition_monitor.h"
#include "services/recording/recorded_event_kinds.h"

#include <QString>

#include <optional>

// A care event as the recording stores it: a stable kind and machine-readable details. These
// names are on disk and on the ward's wire; they never follow a change of a display text.
struct RecordedCareEvent
{
    QString kind;
    QString details;
};

// The care plan in force as a session starts (`care_plan`): the posture mode and both intervals,
// so that a report or a replay judges each stretch by the plan it was recorded under.
RecordedCareEvent recordedCarePlan(PatientPostureMode mode, const RepositionSettings &settings);

// None for the events recorded elsewhere (posture and data changes come from the link).
std::optional<RecordedCareEvent> recordedCareEvent(const CareEvent &event);

// Whether `kind` is one of the care kinds careEventFromRecord reads.
bool isCareRecordKind(const QString &kind);

// A recorded care event read back from its kind and details, as the replay and the ward's
// station name it; none for another kind or details it cannot read. `lastLogged`: the time of the
// latest logged turn before it (a confirmation refers to it).
std::optional<CareEvent> careEventFromRecord(const QString &kind, const QString &details,
                                             Timestamp time, PatientPostureMode mode,
                                             std::optional<Timestamp> lastLogged);
