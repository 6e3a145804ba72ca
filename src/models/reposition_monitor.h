#pragma once

#include "models/body_position.h"
#include "models/enums.h"
#include "models/timestamp.h"

#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <deque>
#include <optional>

class MatReading;

// The five body zones the repositioning figures are kept for, in display order: the sacral band
// (rows 0-1, full width), the left and right middle band (rows 2-4) and the left and right thigh
// band (rows 5-7), the halves split 4 + 4 as in hotspotZoneKey.
enum class CareZone { sacral, leftMiddle, rightMiddle, leftThigh, rightThigh };
inline constexpr int careZoneCount = 5;

// The zone of a pressure cell (row-major 0..63).
CareZone careZoneOfCell(int cellIndex);
// Catalog key naming a zone in a posture mode ("zone_sacrum", "zone_left_ischium", ...).
QString careZoneKey(CareZone zone, PatientPostureMode mode);

// The skin sites a carer can mark reddened after a skin check, each with the positions that load
// it: the back (seated: upright) loads the sacrum, the left side (leaning left) the left hip, the
// right side (leaning right) the right hip.
enum class SkinSite { sacrum, left, right };
inline constexpr int skinSiteCount = 3;
// The position that loads `site` in `mode`.
BodyPosition positionLoading(SkinSite site, PatientPostureMode mode);
// The site a position loads; none for a position that loads none of them on its own.
std::optional<SkinSite> siteLoadedBy(BodyPosition position);
// The zone whose load stands for the site: the sacral band, the left or right middle band (hip).
CareZone siteZone(SkinSite site);
// Its stable name in the record: "sacrum", "left", "right".
QString skinSiteName(SkinSite site);
std::optional<SkinSite> skinSiteNamed(QStringView name);

// Where the turn countdown stands. `paused` is an empty mat: nobody to turn.
enum class CareState { onSchedule, dueSoon, overdue, severelyOverdue, paused };

bool isAlertState(CareState state);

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

// The repositioning model: fed readings, posture changes, data availability and the current time,
// it keeps each zone's time under pressure, detects turns, runs the turn countdown and records
// what happened as time-stamped events. Pure and single-threaded: it never reads a clock itself.
class RepositionMonitor final
{
public:
    // A zone is under pressure while its highest cell reaches this (the history's sustained load).
    static constexpr int sustainedLoadLevel = 2200;
    // Below this every cell is "nothing on it"; also the absolute relief level of a zone.
    static constexpr int emptyCellLevel = 200;
    // A zone is relieved below this share of its run's typical peak...
    static constexpr double reliefShare = 0.5;
    // ...or below the sustained level while at least this much under its typical peak: a hip
    // that carried 3300 on the side and 1900 on the back is off-loaded although not halved.
    static constexpr double reliefDrop = 0.4;
    // Seated, a weight shift of at least this share of the typical peak held for the hold is a
    // pressure relief of the zone (the usual advice is a 30 to 90 % shift for 15 s).
    static constexpr double seatedShiftDrop = 0.3;
    // An empty mat counts as a turn only after somebody lay on it this long: a mat that nobody
    // was ever on has nobody to turn.
    static constexpr std::chrono::minutes emptyAfterLoad{5};
    // Nobody is on the mat only when at least this many valid clinical sensors cooled below
    // skinContactTemperature: zero cells under warm skin are a failed mat, not an empty bed.
    static constexpr int coolSensorsForEmpty = 3;
    static constexpr double skinContactTemperature = 30.0;
    // Each zone's loaded time is kept over this window for the relief that counts.
    static constexpr std::chrono::hours loadWindow{4};
    // A logged turn is confirmed by a detection this close to it, and can be undone this long.
    static constexpr std::chrono::minutes confirmationWindow{2};
    // Repeated notifications while the countdown stays overdue or severely overdue.
    static constexpr std::chrono::minutes overdueReminder{30};
    static constexpr std::chrono::minutes severeReminder{15};
    // How long an acknowledgement silences the sound; the state and notifications stay.
    static constexpr std::chrono::minutes acknowledgeSilence{15};
    static constexpr std::size_t eventCapacity = 2000;

    RepositionMonitor(RepositionSettings settings, PatientPostureMode mode, Timestamp start);

    // Due-soon window and severe margin of an interval: min(15 min, interval / 4) and
    // min(30 min, interval / 2).
    static std::chrono::seconds dueSoonWindow(std::chrono::minutes interval);
    static std::chrono::seconds severeMargin(std::chrono::minutes interval);
    static CareState countdownState(std::chrono::seconds elapsed, std::chrono::minutes interval);

    void addReading(const MatReading &reading, Timestamp now);
    // Time passes without a reading: state changes and unconfirmed logs are decided.
    void tick(Timestamp now);
    void logRepositioning(Timestamp now);
    // The carer states that the mat cannot see the last logged turn, which it did not confirm:
    // the countdown then runs from the log. False (nothing recorded) when there is no such turn.
    bool confirmUnseenTurn(Timestamp now);
    // Takes back the last logged turn within confirmationWindow of the press; false otherwise.
    bool undoLoggedTurn(Timestamp now);
    // Silences the sound of the current alert level for acknowledgeSilence; false (and nothing
    // recorded) outside an alert or while it is already silenced.
    bool acknowledge(Timestamp now);
    void setPostureMode(PatientPostureMode mode, Timestamp now);
    // A changed interval is recorded with its old and new value, whoever changed it; settings
    // restored at start-up (`logged` false) change nothing in the care plan and are not recorded.
    void setSettings(const RepositionSettings &settings, Timestamp now, bool logged = true);
    CareResumePoint resumePoint() const;
    // Takes up a source's countdown where it stood: the interval and the last turn go on, the zones
    // start afresh. Meant for a model that has seen no reading yet.
    void resume(const CareResumePoint &point, Timestamp now);
    // The carer's skin check: `site` reddened, or cleared. Recorded; false (nothing recorded) when
    // the site already stood so. The next-side suggestion never picks a reddened site.
    bool setSkinReddened(SkinSite site, bool reddened, Timestamp now);
    // Takes up the marks another model held (a change of source): nothing is recorded.
    void restoreSkinMarks(const std::array<bool, skinSiteCount> &reddened)
    {
        m_reddened = reddened;
    }
    const std::array<bool, skinSiteCount> &skinMarks() const { return m_reddened; }
    // `current`: readings are arriving; `lastReading`: the newest one's time, if any.
    void setDataAvailability(bool current, std::optional<Timestamp> lastReading, Timestamp now);

    const RepositionSettings &settings() const { return m_settings; }
    PatientPostureMode postureMode() const { return m_mode; }
    CareStatus status(Timestamp now) const;
    // Oldest first; at most eventCapacity, the oldest dropped first.
    const std::deque<CareEvent> &events() const { return m_events; }
    // Number of events ever recorded, dropped ones included: lets a listener find the new ones.
    quint64 eventCount() const { return m_eventCount; }

private:
    struct ZoneRun
    {
        Timestamp start;
        double peakSum = 0.0;
        int peakCount = 0;
        std::optional<Timestamp> reliefStart;
        std::optional<Timestamp> belowSince; // below the sustained level

        double typicalPeak() const { return peakSum / peakCount; }
    };
    // A finished run: the zone carried load from `start` to `end`.
    struct LoadedSpan
    {
        Timestamp start;
        Timestamp end;
    };
    struct Zone
    {
        int peak = 0;
        double mean = 0.0;
        std::optional<ZoneRun> run;
        std::deque<LoadedSpan> spans; // within loadWindow, oldest first
    };
    // What a logged turn replaced, so that an undo puts it back.
    struct BeforeLog
    {
        std::optional<LastTurn> lastTurn;
        Timestamp intervalStart;
        Timestamp confirmedStart;
        std::optional<CareStatus::ShortRelief> shortRelief;
    };

    CareEvent event(CareEvent::Kind kind, Timestamp now) const;
    void record(CareEvent event);
    void updateState(Timestamp now);
    void repositioned(Timestamp now, std::optional<CareZone> zone, Timestamp positionStart,
                      Timestamp reliefStart);
    void updatePosition(const MatReading &reading, Timestamp now);
    // The settled position before `moment`, if one is known.
    std::optional<BodyPosition> settledBefore(Timestamp moment) const;
    void startInterval(Timestamp at);
    void expirePendingLog(Timestamp now);
    void endRun(Zone &zone, Timestamp end);
    void handleEmptyMat(const MatReading &reading, bool empty, Timestamp now);
    bool relieved(const ZoneRun &run, int peak) const;
    // Loaded time of a zone since its last relief of at least the minimum, within loadWindow,
    // the current run up to `now` included.
    std::chrono::seconds loadedSinceRecovery(const Zone &zone, Timestamp now) const;
    std::chrono::seconds elapsed(Timestamp now) const;

    RepositionSettings m_settings;
    PatientPostureMode m_mode;
    Timestamp m_start;
    std::array<Zone, careZoneCount> m_zones{};

    Timestamp m_intervalStart;
    // Where the countdown stands from the last turn the mat (or the carer's second step)
    // confirmed: a logged turn nobody confirms falls back to it.
    Timestamp m_confirmedStart;
    CareState m_state = CareState::onSchedule;
    std::optional<CareState> m_acknowledged;
    Timestamp m_acknowledgedAt{};
    std::optional<Timestamp> m_nextReminder;
    std::optional<BeforeLog> m_beforeLog;
    std::optional<CareStatus::ShortRelief> m_shortRelief;

    bool m_dataCurrent = false;
    bool m_hadData = false;
    std::optional<Timestamp> m_lastReading;
    bool m_simulated = false;

    // Positions: the last reading's, and those that held for the hold time with their start.
    BodyPosition m_position = BodyPosition::uncertain;
    BodyPosition m_candidate = BodyPosition::uncertain;
    Timestamp m_candidateSince{};
    std::deque<std::pair<Timestamp, BodyPosition>> m_settled;
    // When each site's position was last left (a settled move away from it).
    std::array<std::optional<Timestamp>, skinSiteCount> m_siteLeftAt{};
    std::array<bool, skinSiteCount> m_reddened{};

    std::optional<Timestamp> m_emptySince;
    // The first reading with load since the mat was last empty.
    std::optional<Timestamp> m_loadedSince;
    bool m_paused = false;
    bool m_checkMat = false;
    // A movement whose relief began before the last detection belongs to that detection.
    std::optional<Timestamp> m_lastDetection;
    std::optional<LastTurn> m_lastTurn;

    std::deque<CareEvent> m_events;
    quint64 m_eventCount = 0;
};
