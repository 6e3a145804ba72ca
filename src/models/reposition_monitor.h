#pragma once

#include "models/body_position.h"
#include "models/care_event.h"
#include "models/care_status.h"
#include "models/care_zones.h"
#include "models/enums.h"
#include "models/reposition_settings.h"
#include "models/timestamp.h"

#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <deque>
#include <optional>

class MatReading;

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
