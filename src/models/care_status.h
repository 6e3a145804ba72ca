#pragma once

#include "models/body_position.h"
#include "models/care_event.h"
#include "models/care_zones.h"
#include "models/enums.h"
#include "models/timestamp.h"

#include <array>
#include <chrono>
#include <optional>

struct ZoneStatus
{
    int peak = 0;
    double mean = 0.0;
    bool underPressure = false;             // a run is going on
    std::chrono::seconds timeAtPressure{0}; // the current run's length
    // The run began before the first reading that was seen (a replay sees only the last
    // 30 minutes): its length is at least timeAtPressure.
    bool startUnknown = false;
};

// Everything the care strip shows, at one instant.
struct CareStatus
{
    CareState state = CareState::onSchedule;
    PatientPostureMode mode = PatientPostureMode::supine;
    std::chrono::minutes interval{120};
    // Time since the interval began, and time left (negative once overdue).
    std::chrono::seconds elapsed{0};
    std::chrono::seconds remaining{0};
    // When the countdown began: the last turn, or the start of watching when none is known.
    Timestamp intervalStart{};
    // No current data: the countdown goes on but nothing confirms the person's position.
    bool unverified = true;
    // The last reading before the gap; none before the first reading.
    std::optional<Timestamp> noDataSince;
    bool simulated = false;
    std::optional<LastTurn> lastTurn;
    std::array<ZoneStatus, careZoneCount> zones{};
    // Where the last reading puts the person.
    BodyPosition position = BodyPosition::uncertain;
    // The zone with the longest run, if any zone is under pressure.
    std::optional<CareZone> longestZone;
    // The carer acknowledged the current alert level less than acknowledgeSilence ago: its
    // notifications go on, without sound.
    bool acknowledged = false;
    // The cells read empty while the skin sensors stay warm: the mat may have failed. The
    // countdown keeps counting.
    bool checkMat = false;
    // The last logged turn can still be taken back.
    bool undoAvailable = false;
    // The last turn loaded a zone that had less relief than the care plan's minimum: the countdown
    // took the shorter time that zone had left.
    struct ShortRelief
    {
        CareZone zone;
        std::chrono::seconds relief;
        bool operator==(const ShortRelief &) const = default;
    };
    std::optional<ShortRelief> shortRelief;
    // Skin sites the carer marked reddened, kept until cleared.
    std::array<bool, skinSiteCount> reddened{};
    // Decision support: the position whose site has gone longest without load (since it was last
    // left or its zone last carried load, or since watching began), never a reddened site nor
    // one loaded now. None while nobody is on the mat, or when no site qualifies.
    struct NextSide
    {
        BodyPosition position;
        SkinSite site;
        std::chrono::seconds relieved;
        // The site has carried no load at all since watching began: its relief is as long as the
        // watching, not a time measured against the other sites, and is said so (a few seconds
        // after the start, "relieved the longest" would rest on nothing).
        bool sinceWatchingBegan = false;
        bool operator==(const NextSide &) const = default;
    };
    // When watching began: this model's start (a change of source starts a model afresh).
    Timestamp watchingSince{};
    std::optional<NextSide> nextSide;
    // Every site is marked reddened: no side can be suggested.
    bool allSitesReddened = false;
};

// Where one source's turn countdown stood when another source took over: enough to take the
// countdown up again, never the zones' runs (nobody saw the mat in between).
struct CareResumePoint
{
    Timestamp intervalStart;
    // The countdown's start from the last turn confirmed by the mat or by the carer.
    Timestamp confirmedStart;
    std::optional<LastTurn> lastTurn;
    std::optional<Timestamp> lastReading;
};
