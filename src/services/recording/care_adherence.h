#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "services/recording/recorded_care.h"
#include "services/recording/recording_types.h"

#include <QList>

#include <array>
#include <chrono>
#include <optional>

class MatReading;

// The repositioning figures of a recorded stretch, made by replaying it through the same
// repositioning model as the live care strip: its readings, the recorded posture changes and the
// turns carers logged, in time order, against a care plan's intervals.
//
// Adherence. An interval begins with the first reading and again at each turn: a turn the model
// detects (the mat emptying included), or one a carer logged once it is confirmed, by the mat
// within the model's confirmation window or by the carer's second step ("the mat cannot see this
// turn"); a logged turn the mat confirms is one turn, never two, and a log nobody confirmed is
// none. It lasts the
// plan's interval for the posture mode in force. An interval is due once a turn ended it or it ran
// past its length (the model's "overdue"); it is on time when a turn ended it before it ran past
// its length. An interval still running and not yet past its length at the end counts for
// neither. Adherence is on time / due.
//
// Longest time at pressure: per zone, the longest run during which the zone stayed under pressure
// in the model's sense (highest cell at or above RepositionMonitor::sustainedLoadLevel until the
// zone is relieved), measured between readings.
//
// Decision support: the figures describe what the mat saw, not the care given.
class CareAdherence final
{
public:
    struct ZoneRun
    {
        std::chrono::seconds longest{0};
        // The posture mode during that run, for naming the zone.
        PatientPostureMode mode = PatientPostureMode::supine;
    };

    CareAdherence(const RepositionSettings &settings, PatientPostureMode startPosture);

    // Feed in time order; an event at the same time as a reading goes first. A recorded change
    // of interval (`care_interval`) changes the plan from then on.
    void addEvent(const RecordedEvent &event);
    void addReading(const MatReading &reading);
    // The stretch ends at `end` (the last reading): an interval past its length by then is due.
    void finish(Timestamp end);

    int intervalsDue() const { return m_due; }
    int turnsOnTime() const { return m_onTime; }
    // The turns the replayed model told apart, counted as TurnTally counts recorded ones.
    const TurnCounts &counts() const { return m_counts; }
    const std::array<ZoneRun, careZoneCount> &zones() const { return m_zones; }

private:
    void takeNewEvents();

    RepositionSettings m_settings;
    PatientPostureMode m_mode;
    std::optional<RepositionMonitor> m_monitor;
    quint64 m_seen = 0;
    bool m_pastLength = false;
    int m_due = 0;
    int m_onTime = 0;
    TurnCounts m_counts;
    bool m_finished = false;
    std::array<ZoneRun, careZoneCount> m_zones{};
};

// The posture mode at `at`: the last recorded change before it; else, since there are only two
// modes, the other one than the first change's; else `fallback`. `events` in time order.
PatientPostureMode postureModeAt(const QList<RecordedEvent> &events, Timestamp at,
                                 PatientPostureMode fallback);
