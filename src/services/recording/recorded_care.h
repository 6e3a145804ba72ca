#pragma once

#include "models/enums.h"
#include "services/recording/recorded_event_kinds.h"
#include "services/recording/recording_types.h"

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

// Reading the care events back out of a recording: their `key=value; ...` details, the care plan
// in force over time, and the turns with their adherence, exactly as the record tells them.

// The care plan recorded at a session's start (`care_plan`): posture mode and both intervals.
QString carePlanDetails(PatientPostureMode mode, std::chrono::minutes supine,
                        std::chrono::minutes seated);

// The care plan in force from `time` on: what a report states per interval.
struct CarePlanPeriod
{
    Timestamp time;
    PatientPostureMode mode = PatientPostureMode::supine;
    std::chrono::minutes supine{120};
    std::chrono::minutes seated{30};
    // False for the first period when the recording holds no plan of its own at its start: the
    // figures then come from this computer's settings.
    bool recorded = true;

    std::chrono::minutes interval() const
    {
        return mode == PatientPostureMode::seated ? seated : supine;
    }
    bool operator==(const CarePlanPeriod &) const = default;
};

// The periods of the plan from `start` on, one per recorded change (`care_plan`,
// `posture_changed`, `care_interval`); the first is `fallback` (marked not recorded) unless a plan
// was recorded by the first reading's second. `events` in time order.
QList<CarePlanPeriod> carePlanPeriods(const QList<RecordedEvent> &events, Timestamp start,
                                      CarePlanPeriod fallback);

// The turns of a recorded stretch, told by the care model's own recorded events:
// - a turn the mat detected counts once, whether or not a carer also logged it;
// - a logged turn counts only once confirmed, by the mat or by the carer's second step ("the mat
//   cannot see this turn"); a log nobody confirmed is no turn, and an undone log is no log.
// Adherence: an interval begins with the stretch and again at each turn; it is due once a turn
// ended it or the countdown went overdue; on time when a turn ended it before it went overdue.
// An interval still running and not overdue at the end counts for neither.
struct TurnCounts
{
    int detected = 0;         // turns the mat saw, a logged turn it then confirmed included
    int logged = 0;           // "Repositioned" presses, undone ones left out
    int confirmedByMat = 0;   // logs the mat confirmed
    int confirmedByCarer = 0; // logs the carer confirmed as unseen by the mat
    int notConfirmed = 0;     // logs nobody confirmed
    int turns() const { return detected + confirmedByCarer; }
    bool operator==(const TurnCounts &) const = default;
};

class TurnTally final
{
public:
    // `simulated`: the stretch is a simulation's; otherwise events made from simulated readings
    // are not the patient's and are left out.
    explicit TurnTally(bool simulated);

    // In time order.
    void addEvent(const RecordedEvent &event);
    void finish(Timestamp end);

    // Whether the care model recorded anything here (turns, states): without such events the
    // record cannot tell turns or adherence.
    bool hasModelEvents() const { return m_modelEvents; }
    const TurnCounts &counts() const { return m_counts; }
    int intervalsDue() const { return m_due; }
    int turnsOnTime() const { return m_onTime; }

    // The events the tally counts as turns: the care log's own rows.
    static bool isTurnEvent(const QString &kind);

private:
    void turn(Timestamp at);

    bool m_simulated;
    bool m_modelEvents = false;
    bool m_finished = false;
    TurnCounts m_counts;
    int m_due = 0;
    int m_onTime = 0;
    std::optional<Timestamp> m_overdueSince;
    std::optional<Timestamp> m_lastDetection;
    std::optional<Timestamp> m_lastLog;
    bool m_lastLogConfirmedByMat = false;
};
