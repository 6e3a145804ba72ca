#pragma once

#include "models/body_position.h"
#include "models/care_zones.h"
#include "models/enums.h"
#include "models/timestamp.h"

#include <QString>

#include <chrono>
#include <optional>

// How the last turn became known.
struct LastTurn
{
    enum class Source { detected, logged };
    // notConfirmed: the mat saw no turn within the window; carerConfirmed: the carer then
    // stated that the mat cannot see this turn (a second, logged step).
    enum class Confirmation { pending, confirmed, notConfirmed, carerConfirmed };

    Timestamp time;
    Source source = Source::detected;
    // Detected turns and confirmed logged ones: the relieved zone, or none when the whole mat
    // emptied.
    std::optional<CareZone> zone;
    Confirmation confirmation = Confirmation::confirmed;

    bool operator==(const LastTurn &) const = default;
};

struct CareEvent
{
    enum class Kind {
        repositioningDetected, // zone: the relieved zone, none: the mat emptied
        repositioningLogged,   // the carer pressed "Repositioned"
        loggedConfirmed,       // reference: the log's time; zone as for a detection
        loggedNotConfirmed,    // reference: the log's time
        stateChanged,          // state: the new state, previousState: the old one
        alertAcknowledged,     // state: the level acknowledged
        postureModeChanged,    // mode: the new mode
        dataLost,              // reference: the last reading before the gap, if any
        dataBack,
        loggedCarerConfirmed, // reference: the log's time; the carer says the mat cannot see it
        loggedUndone,         // reference: the log's time
        alertReminder,        // state: the level still going on (a repeated notification)
        checkMat,             // the cells read empty while skin sensors stay warm
        shortRelief,          // zone: the zone turned onto; relief: what it had before
        intervalChanged, // mode: the posture whose interval changed; previous/interval: old, new
        note,            // note: the carer's words, as stored in the recording
        skinCheck,       // site: the skin site; reddened: marked (true) or cleared (false)
        // state: the level a ward station acknowledged; note: the station's ID. It changes
        // nothing at the bed: the carers at the station saw the alert.
        stationAcknowledged
    };

    Kind kind = Kind::stateChanged;
    Timestamp time{};
    PatientPostureMode mode = PatientPostureMode::supine;
    std::optional<CareZone> zone = std::nullopt;
    CareState state = CareState::onSchedule;
    CareState previousState = CareState::onSchedule;
    std::optional<Timestamp> reference = std::nullopt;
    // Made from simulated readings.
    bool simulated = false;
    // shortRelief: the relief the zone now loaded had since it was last loaded.
    std::chrono::seconds relief{0};
    // Where the countdown runs from after this event, when that is not the event's own time
    // (a log not confirmed falls back, an undo restores, a short relief keeps less time).
    std::optional<Timestamp> countdownFrom = std::nullopt;
    // repositioningDetected: the settled position left and the one the person is in now.
    std::optional<BodyPosition> fromPosition = std::nullopt;
    std::optional<BodyPosition> toPosition = std::nullopt;
    std::chrono::minutes previousInterval{0};
    std::chrono::minutes interval{0};
    QString note = {};
    std::optional<SkinSite> site = std::nullopt;
    bool reddened = false;

    bool operator==(const CareEvent &) const = default;
};
