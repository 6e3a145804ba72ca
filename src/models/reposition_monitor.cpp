/*
 * Follows the load on each care zone over time, decides when a person has been turned, and runs
 * the countdown to the next turn with its alerts. Readings open and close runs of sustained load;
 * when the most loaded zone stays relieved long enough, a turn is recorded and the interval
 * restarts. A turn logged by the carer restarts it too, but stays pending until the mat confirms
 * it or its window passes. Callers supply the time with their calls, and tick keeps expiry and
 * alerts going between readings. Changes are kept as events in a bounded queue, while status
 * computes a snapshot without altering anything.
 */
#include "models/reposition_monitor.h"

#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

// A clock that stands still or steps back yields zero, not a negative duration. Fractions are cut
// off, so 1.9 s counts as 1 s.
seconds wholeSeconds(Timestamp from, Timestamp to)
{
    return to <= from ? seconds(0) : duration_cast<seconds>(to - from);
}

} // namespace

RepositionMonitor::RepositionMonitor(RepositionSettings settings, PatientPostureMode mode,
                                     Timestamp start)
    : m_settings(settings)
    , m_mode(mode)
    , m_start(start)
    , m_intervalStart(start)
    , m_confirmedStart(start)
{}

// A quarter of the interval, at most 15 minutes: 120 minutes gives 15, 40 minutes gives 10.
seconds RepositionMonitor::dueSoonWindow(minutes interval)
{
    return std::min<seconds>(minutes(15), duration_cast<seconds>(interval) / 4);
}

// Half of the interval, at most 30 minutes: 120 minutes gives 30, 40 minutes gives 20.
seconds RepositionMonitor::severeMargin(minutes interval)
{
    return std::min<seconds>(minutes(30), duration_cast<seconds>(interval) / 2);
}

// Tested from the worst level down, so the first match wins. With a 120-minute interval, due soon
// starts at exactly 105 minutes and still holds at 120, overdue starts just after 120, and
// severely overdue just after 150.
CareState RepositionMonitor::countdownState(seconds elapsed, minutes interval)
{
    if (elapsed > interval + severeMargin(interval))
        return CareState::severelyOverdue;
    if (elapsed > interval)
        return CareState::overdue;
    if (elapsed >= interval - dueSoonWindow(interval))
        return CareState::dueSoon;
    return CareState::onSchedule;
}

// Compares a zone's peak with the run's own typical peak. A nearly empty zone or a very deep drop
// counts at once; a moderate drop counts only once the peak is also below the sustained level.
// Seated, a drop of the seated share is enough even while the zone is still loaded.
bool RepositionMonitor::relieved(const ZoneRun &run, int peak) const
{
    const double typical = run.typicalPeak();
    if (peak < emptyCellLevel || peak < reliefShare * typical)
        return true;
    if (peak < sustainedLoadLevel && peak <= (1.0 - reliefDrop) * typical)
        return true;
    return m_mode == PatientPostureMode::seated && peak <= (1.0 - seatedShiftDrop) * typical;
}

// Takes one reading through fixed stages: expiry of an old log, totals per zone, position, runs, a
// possible turn, the empty mat, and last the alert state, which needs the interval start the
// earlier stages may have moved. At most one turn comes out of a reading, since the zone loop
// skips empty mats and handleEmptyMat reports turns only for them.
void RepositionMonitor::addReading(const MatReading &reading, Timestamp now)
{
    m_simulated = reading.isSimulated();
    m_lastReading = now;
    // A log past its window is decided before this reading can replace it as the last turn.
    expirePendingLog(now);
    if (!m_dataCurrent)
        setDataAvailability(true, now, now);

    std::array<int, careZoneCount> peaks{};
    std::array<int, careZoneCount> sums{};
    std::array<int, careZoneCount> counts{};
    int matPeak = 0;
    const QList<int> &cells = reading.pressures();
    // A short list is read as far as it goes and extra cells are ignored. A zone that received no
    // cells keeps a peak and mean of 0.
    const int cellCount = std::min(int(cells.size()), MatReading::pressureCellCount);
    for (int i = 0; i < cellCount; ++i) {
        const auto zone = std::size_t(careZoneOfCell(i));
        const int value = cells[i];
        peaks[zone] = std::max(peaks[zone], value);
        sums[zone] += value;
        ++counts[zone];
        matPeak = std::max(matPeak, value);
    }
    const bool empty = matPeak < emptyCellLevel;
    const milliseconds hold = m_settings.holdTime(m_mode);
    updatePosition(reading, now);

    // The most loaded zone before this reading changes anything: the longest run, a tie going to
    // the higher typical peak. Only its relief is a turn; zones tied on both count alike.
    std::optional<Timestamp> longestStart;
    double longestTypical = 0.0;
    for (const Zone &zone : m_zones) {
        if (!zone.run)
            continue;
        // Of two runs that both began at 10:00 with typical peaks of 900 and 1200, the second is
        // taken; a run from 09:50 would beat both.
        const double typical = zone.run->typicalPeak();
        if (!longestStart || zone.run->start < *longestStart
            || (zone.run->start == *longestStart && typical > longestTypical)) {
            longestStart = zone.run->start;
            longestTypical = typical;
        }
    }

    std::optional<CareZone> turnedZone;
    Timestamp positionStart = now;
    Timestamp turnReliefStart = now;
    for (int z = 0; z < careZoneCount; ++z) {
        Zone &zone = m_zones[std::size_t(z)];
        zone.peak = peaks[std::size_t(z)];
        zone.mean = counts[std::size_t(z)] > 0
                        ? double(sums[std::size_t(z)]) / counts[std::size_t(z)]
                        : 0.0;
        // Zero cells say nothing about a zone until the empty mat is understood (below).
        if (empty)
            continue;
        const bool loaded = zone.peak >= sustainedLoadLevel;
        if (!zone.run) {
            if (loaded)
                zone.run = ZoneRun{now, double(zone.peak), 1, std::nullopt, std::nullopt};
            continue;
        }
        ZoneRun &run = *zone.run;
        // Relief and rank are judged before this peak joins the run's sum. Added first, it would
        // shift the typical peak, and the comparison with the value saved above could fail.
        const bool isRelieved = relieved(run, zone.peak);
        const bool mostLoaded = run.start == longestStart && run.typicalPeak() == longestTypical;
        // Only peaks at or above the sustained level enter the sum, so the falling values of a
        // relief do not pull down the level they are measured against. The run keeps two clocks,
        // one for being below that level and one for a real relief.
        if (loaded) {
            run.peakSum += zone.peak;
            ++run.peakCount;
            run.belowSince.reset();
        } else if (!run.belowSince) {
            run.belowSince = now;
        }
        if (!isRelieved) {
            // A dip that comes back is a wiggle, not relief.
            run.reliefStart.reset();
        } else if (!run.reliefStart) {
            run.reliefStart = now;
        }
        if (run.reliefStart && now - *run.reliefStart >= hold) {
            // Copied because endRun clears the run that holds it. The run ends when the relief
            // began, not when the hold time was reached: relief from 10:00:00 with a 60-second
            // hold is accepted at 10:01:00 and ends the run at 10:00:00.
            const Timestamp reliefStart = *run.reliefStart;
            // One turn can relieve several zones at slightly different moments. If a turn was
            // detected at 10:01:00, a relief that began at 10:00:30 belongs to the same movement:
            // its run ends, but no second turn is reported.
            const bool newMovement = !m_lastDetection || reliefStart > *m_lastDetection;
            if (mostLoaded && newMovement && !turnedZone) {
                turnedZone = CareZone(z);
                positionStart = run.start;
                turnReliefStart = reliefStart;
            }
            endRun(zone, reliefStart);
        } else if (run.belowSince && now - *run.belowSince >= hold) {
            // Off the sustained level without the drop of a relief: its clock stops, no turn.
            endRun(zone, *run.belowSince);
        }
    }
    // Done after the loop so that the check for short relief sees each zone with this reading
    // already applied.
    if (turnedZone)
        repositioned(now, turnedZone, positionStart, turnReliefStart);

    handleEmptyMat(reading, empty, now);
    expirePendingLog(now);
    updateState(now);
}

// Tells a mat nobody lies on from one that reads zero under a person. Zero cells must last for the
// hold time and enough skin sensors must be cool before the countdown pauses.
void RepositionMonitor::handleEmptyMat(const MatReading &reading, bool empty, Timestamp now)
{
    if (!empty) {
        m_emptySince.reset();
        m_checkMat = false;
        // Set by the first loaded reading and kept through brief empty spells; only a confirmed
        // empty mat clears it.
        if (!m_loadedSince)
            m_loadedSince = now;
        if (m_paused) {
            // Somebody is back on the mat: a new interval begins with them.
            m_paused = false;
            startInterval(now);
            // The confirmed start moves along with the interval, so a log that later goes
            // unconfirmed cannot fall back to a time before the absence.
            m_confirmedStart = now;
        }
        return;
    }
    if (!m_emptySince)
        m_emptySince = now;
    // Once paused, further empty readings stop here, so one departure is handled once.
    if (m_paused || now - *m_emptySince < m_settings.holdTime(m_mode))
        return;
    int coolSensors = 0;
    for (const int index : MatReading::clinicalNtcIndexes) {
        // A sensor that is missing, invalid, not finite or warm does not count as cool. Lost
        // sensors therefore lean towards keeping the countdown running rather than pausing it.
        if (index >= reading.temperatures().size() || index >= reading.ntcValid().size())
            continue;
        const double value = reading.temperatures()[index];
        if (reading.ntcValid()[index] && std::isfinite(value) && value < skinContactTemperature)
            ++coolSensors;
    }
    if (coolSensors < coolSensorsForEmpty) {
        // Warm skin over zero cells: the mat is not seeing the person. Nothing is relieved and
        // the countdown keeps counting.
        if (!m_checkMat) {
            // The flag limits the event to one per episode. The runs stay open, so the zones go on
            // gathering time under pressure.
            m_checkMat = true;
            record(event(CareEvent::Kind::checkMat, now));
        }
        return;
    }
    m_checkMat = false;
    // Leaving the mat counts as a turn only after a long enough stay, measured to the moment the
    // cells went empty, and only if that moment is later than the last detection.
    const bool someoneLay = m_loadedSince && *m_emptySince - *m_loadedSince >= emptyAfterLoad;
    if (someoneLay && (!m_lastDetection || *m_emptySince > *m_lastDetection))
        repositioned(now, std::nullopt, *m_loadedSince, *m_emptySince);
    m_paused = true;
    m_loadedSince.reset();
    // Load ended when the cells went empty, so the hold time spent making sure is not added to the
    // runs.
    for (Zone &zone : m_zones)
        if (zone.run)
            endRun(zone, *m_emptySince);
}

// A new position first becomes a candidate and is settled only after lasting the hold time, but it
// is stored with the time it was first seen. A short change and return adds nothing, because the
// candidate then equals the last settled position.
void RepositionMonitor::updatePosition(const MatReading &reading, Timestamp now)
{
    m_position = PositionRules::classify(reading, m_mode);
    if (m_position != m_candidate) {
        m_candidate = m_position;
        m_candidateSince = now;
    }
    const bool settledAlready = !m_settled.empty() && m_settled.back().second == m_candidate;
    if (!settledAlready && now - m_candidateSince >= m_settings.holdTime(m_mode)) {
        // The position left stops loading its site from the moment the new one began.
        if (!m_settled.empty())
            if (const std::optional<SkinSite> left = siteLoadedBy(m_settled.back().second))
                m_siteLeftAt[std::size_t(*left)] = m_candidateSince;
        m_settled.emplace_back(m_candidateSince, m_candidate);
        // Only the position before the latest moves is ever asked for.
        while (m_settled.size() > 8)
            m_settled.pop_front();
    }
}

// Searches from the newest entry back. The comparison is strict, so a position that began exactly
// at the given moment counts as the new one and not as the one left.
std::optional<BodyPosition> RepositionMonitor::settledBefore(Timestamp moment) const
{
    for (auto it = m_settled.rbegin(); it != m_settled.rend(); ++it)
        if (it->first < moment)
            return it->second;
    return std::nullopt;
}

// Turns the open run into a finished span. The end is never put before the start, and since spans
// are stored in time order, those too old for the load window can be dropped from the front.
void RepositionMonitor::endRun(Zone &zone, Timestamp end)
{
    if (!zone.run)
        return;
    zone.spans.push_back({zone.run->start, std::max(zone.run->start, end)});
    zone.run.reset();
    while (!zone.spans.empty() && end - zone.spans.front().end > loadWindow)
        zone.spans.pop_front();
}

// Adds up load backwards from now until it meets a gap long enough for recovery or the edge of the
// load window. With a minimum relief of 30 minutes, a run from 11:00 seen at 11:20 and a span from
// 10:00 to 10:50 give 70 minutes; a span that ended at 09:20 is left out, as the 40-minute gap
// after it was a recovery.
seconds RepositionMonitor::loadedSinceRecovery(const Zone &zone, Timestamp now) const
{
    const Timestamp windowStart = now - loadWindow;
    seconds loaded{0};
    std::optional<Timestamp> laterStart;
    if (zone.run) {
        // Load from before the window is cut off, so a very long run counts for no more than the
        // window's length.
        loaded += wholeSeconds(std::max(zone.run->start, windowStart), now);
        laterStart = zone.run->start;
    }
    for (auto it = zone.spans.rbegin(); it != zone.spans.rend(); ++it) {
        if (laterStart && *laterStart - it->end >= m_settings.minimumRelief())
            break;
        if (it->end <= windowStart)
            break;
        loaded += wholeSeconds(std::max(it->start, windowStart), it->end);
        laterStart = it->start;
    }
    return loaded;
}

void RepositionMonitor::tick(Timestamp now)
{
    // Expiry comes first because it can move the interval start back, and the state has to be
    // computed from the final one.
    expirePendingLog(now);
    updateState(now);
}

void RepositionMonitor::logRepositioning(Timestamp now)
{
    expirePendingLog(now);
    record(event(CareEvent::Kind::repositioningLogged, now));
    // Taken before anything below changes, for undoing the log and for restoring the short relief
    // if the log expires. A further press replaces it, so an undo goes back one press only.
    m_beforeLog = BeforeLog{m_lastTurn, m_intervalStart, m_confirmedStart, m_shortRelief};
    // The carer often presses the button after the mat has already seen the turn.
    const bool seenJustBefore = m_lastDetection && now - *m_lastDetection <= confirmationWindow
                                && m_lastTurn && m_lastTurn->source == LastTurn::Source::detected
                                && m_lastTurn->time == *m_lastDetection;
    if (seenJustBefore) {
        const std::optional<CareZone> zone = m_lastTurn->zone;
        m_lastTurn
            = LastTurn{now, LastTurn::Source::logged, zone, LastTurn::Confirmation::confirmed};
        CareEvent confirmed = event(CareEvent::Kind::loggedConfirmed, now);
        confirmed.zone = zone;
        confirmed.reference = now;
        // A turn onto a zone that had too little relief keeps its shorter time.
        if (!m_shortRelief) {
            startInterval(now);
            m_confirmedStart = now;
        }
        confirmed.countdownFrom = m_intervalStart;
        record(confirmed);
    } else {
        m_lastTurn = LastTurn{now, LastTurn::Source::logged, std::nullopt,
                              LastTurn::Confirmation::pending};
        // Pending, the countdown restarts at the press; without the mat's confirmation it falls
        // back to the last confirmed turn.
        m_shortRelief.reset();
        // The confirmed start is left alone on purpose here: with a confirmed turn at 10:00 and a
        // press at 11:30, the countdown returns to 10:00 if the mat never confirms.
        startInterval(now);
    }
    updateState(now);
}

// Lets the carer vouch for a logged turn the mat did not see. Only a log already marked as not
// confirmed qualifies; the expiry call first marks one whose window has just passed.
bool RepositionMonitor::confirmUnseenTurn(Timestamp now)
{
    expirePendingLog(now);
    if (!m_lastTurn || m_lastTurn->source != LastTurn::Source::logged
        || m_lastTurn->confirmation != LastTurn::Confirmation::notConfirmed)
        return false;
    m_lastTurn->confirmation = LastTurn::Confirmation::carerConfirmed;
    CareEvent confirmed = event(CareEvent::Kind::loggedCarerConfirmed, now);
    confirmed.reference = m_lastTurn->time;
    confirmed.countdownFrom = m_lastTurn->time;
    record(confirmed);
    // The countdown goes back to the press, not to this confirmation: a turn logged at 10:00 and
    // confirmed at 10:40 has 40 minutes elapsed.
    m_confirmedStart = m_lastTurn->time;
    m_intervalStart = m_lastTurn->time;
    m_acknowledged.reset();
    updateState(now);
    return true;
}

bool RepositionMonitor::undoLoggedTurn(Timestamp now)
{
    // This check also guarantees that the last turn and the snapshot exist, which the dereferences
    // below rely on.
    if (!status(now).undoAvailable)
        return false;
    CareEvent undone = event(CareEvent::Kind::loggedUndone, now);
    undone.reference = m_lastTurn->time;
    const BeforeLog before = *m_beforeLog;
    m_beforeLog.reset();
    // With a press at 10:00 and a detection at 10:02 that confirmed it, undoing leaves a detected
    // turn at 10:02 and counts from there. Otherwise the state before the press is restored as a
    // whole.
    if (m_lastTurn->confirmation == LastTurn::Confirmation::confirmed && m_lastDetection
        && *m_lastDetection > m_lastTurn->time) {
        // The mat saw a turn after the press: that turn stands on its own.
        m_lastTurn = LastTurn{*m_lastDetection, LastTurn::Source::detected, m_lastTurn->zone,
                              LastTurn::Confirmation::confirmed};
        m_intervalStart = m_confirmedStart = *m_lastDetection;
    } else {
        m_lastTurn = before.lastTurn;
        m_intervalStart = before.intervalStart;
        m_confirmedStart = before.confirmedStart;
        m_shortRelief = before.shortRelief;
    }
    undone.countdownFrom = m_intervalStart;
    record(undone);
    updateState(now);
    return true;
}

bool RepositionMonitor::acknowledge(Timestamp now)
{
    // Brings the state up to date first, so the carer acknowledges the level that holds now and
    // not the one from the last tick.
    updateState(now);
    if (!isAlertState(m_state) || status(now).acknowledged)
        return false;
    m_acknowledged = m_state;
    m_acknowledgedAt = now;
    CareEvent acknowledged = event(CareEvent::Kind::alertAcknowledged, now);
    acknowledged.state = m_state;
    record(acknowledged);
    return true;
}

void RepositionMonitor::setPostureMode(PatientPostureMode mode, Timestamp now)
{
    if (mode == m_mode)
        return;
    // Changed before the event is made, because event() copies the current mode into it.
    m_mode = mode;
    record(event(CareEvent::Kind::postureModeChanged, now));
    // The elapsed time stays; only the interval it is measured against changes.
    updateState(now);
}

// Returns false and records nothing when the mark already has that value. A reddened site is
// passed over when status suggests the next side.
bool RepositionMonitor::setSkinReddened(SkinSite site, bool reddened, Timestamp now)
{
    bool &mark = m_reddened[std::size_t(site)];
    if (mark == reddened)
        return false;
    mark = reddened;
    CareEvent check = event(CareEvent::Kind::skinCheck, now);
    check.site = site;
    check.reddened = reddened;
    record(check);
    return true;
}

void RepositionMonitor::setSettings(const RepositionSettings &settings, Timestamp now, bool logged)
{
    // The events need both the old and the new interval, so they are recorded before the settings
    // are replaced. The mode is set explicitly, as the changed interval may belong to the mode not
    // in use.
    for (const PatientPostureMode mode : {PatientPostureMode::supine, PatientPostureMode::seated}) {
        if (!logged || settings.interval(mode) == m_settings.interval(mode))
            continue;
        CareEvent changed = event(CareEvent::Kind::intervalChanged, now);
        changed.mode = mode;
        changed.previousInterval = m_settings.interval(mode);
        changed.interval = settings.interval(mode);
        record(changed);
    }
    m_settings = settings;
    updateState(now);
}

// Carries only the countdown, the last turn and the last reading time. Zone runs, the
// acknowledgement and the short relief are not part of it.
CareResumePoint RepositionMonitor::resumePoint() const
{
    return CareResumePoint{m_intervalStart, m_confirmedStart, m_lastTurn, m_lastReading};
}

void RepositionMonitor::resume(const CareResumePoint &point, Timestamp now)
{
    m_intervalStart = point.intervalStart;
    m_confirmedStart = point.confirmedStart;
    m_lastTurn = point.lastTurn;
    // A log still waiting for the mat when the source changed can no longer be confirmed: the
    // zones start afresh. It counts as not confirmed, and the countdown runs from the last turn
    // that was.
    if (m_lastTurn && m_lastTurn->source == LastTurn::Source::logged
        && m_lastTurn->confirmation == LastTurn::Confirmation::pending) {
        m_lastTurn->confirmation = LastTurn::Confirmation::notConfirmed;
        m_intervalStart = m_confirmedStart;
    }
    // Rebuilt from the last turn so that a relief or a press soon after resuming is still compared
    // with the right detection.
    m_lastDetection.reset();
    if (m_lastTurn && m_lastTurn->source == LastTurn::Source::detected)
        m_lastDetection = m_lastTurn->time;
    m_lastReading = point.lastReading;
    // Readings coming again after the other source's time are data back, not a first start.
    m_hadData = point.lastReading.has_value();
    updateState(now);
}

void RepositionMonitor::setDataAvailability(bool current, std::optional<Timestamp> lastReading,
                                            Timestamp now)
{
    // The time of the last reading only moves forward; an older one is ignored.
    if (lastReading && (!m_lastReading || *lastReading > *m_lastReading))
        m_lastReading = lastReading;
    if (current == m_dataCurrent)
        return;
    m_dataCurrent = current;
    if (!current) {
        // Nobody saw what happened during the gap: reliefs must start again afterwards.
        m_emptySince.reset();
        // The runs themselves stay open with their old start, so time under pressure goes on
        // through the gap.
        for (Zone &zone : m_zones)
            if (zone.run) {
                zone.run->reliefStart.reset();
                zone.run->belowSince.reset();
            }
        CareEvent lost = event(CareEvent::Kind::dataLost, now);
        lost.reference = m_lastReading;
        record(lost);
    } else if (m_hadData) {
        record(event(CareEvent::Kind::dataBack, now));
    }
    // Updated after the test above, so the very first data does not record that data is back.
    m_hadData = m_hadData || current;
}

CareStatus RepositionMonitor::status(Timestamp now) const
{
    CareStatus status;
    status.mode = m_mode;
    status.interval = m_settings.interval(m_mode);
    status.elapsed = elapsed(now);
    status.intervalStart = m_intervalStart;
    // Goes negative once the interval has passed.
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    status.state = m_paused ? CareState::paused : countdownState(status.elapsed, status.interval);
    status.unverified = !m_dataCurrent;
    if (status.unverified)
        status.noDataSince = m_lastReading;
    status.simulated = m_simulated;
    status.watchingSince = m_start;
    status.position = m_position;
    status.lastTurn = m_lastTurn;
    // An acknowledgement holds for one level and a limited time: it lapses when the state differs
    // or the silence is over.
    status.acknowledged = m_acknowledged && *m_acknowledged == status.state
                          && now - m_acknowledgedAt < acknowledgeSilence;
    status.checkMat = m_checkMat && !m_paused;
    status.undoAvailable = m_beforeLog && m_lastTurn
                           && m_lastTurn->source == LastTurn::Source::logged
                           && now - m_lastTurn->time <= confirmationWindow;
    status.shortRelief = m_shortRelief;
    status.reddened = m_reddened;
    status.allSitesReddened = std::all_of(m_reddened.begin(), m_reddened.end(),
                                          [](bool reddened) { return reddened; });
    // From the first reading on: a position that never settles (the rules keep changing their
    // mind) still leaves the zones' loads to go by.
    if (!m_paused && m_hadData) {
        const std::optional<SkinSite> loadedNow
            = m_settled.empty() ? std::nullopt : siteLoadedBy(m_settled.back().second);
        for (const SkinSite site : {SkinSite::sacrum, SkinSite::left, SkinSite::right}) {
            // The site's own zone tells its load too: a position the rules call uncertain
            // still loads the zone under pressure, and a zone that carried load since the
            // position was left was not relieved.
            const Zone &zone = m_zones[std::size_t(siteZone(site))];
            if (m_reddened[std::size_t(site)] || site == loadedNow || zone.run)
                continue;
            const std::optional<Timestamp> &left = m_siteLeftAt[std::size_t(site)];
            // Relief counts from the later of two moments, leaving the position and the end of the
            // zone's last load. Left at 10:00 with a load ending at 10:20, a site has 40 minutes
            // of relief at 11:00. A site with neither counts from the start of watching and is
            // flagged so.
            Timestamp since = left.value_or(m_start);
            if (!zone.spans.empty())
                since = std::max(since, zone.spans.back().end);
            const bool sinceStart = !left && zone.spans.empty();
            const seconds relieved = wholeSeconds(since, now);
            // Ties go to the first in order: the back, then the left, then the right side.
            if (!status.nextSide || relieved > status.nextSide->relieved)
                status.nextSide = CareStatus::NextSide{positionLoading(site, m_mode), site,
                                                       relieved, sinceStart};
        }
    }
    std::optional<Timestamp> longestStart;
    for (int z = 0; z < careZoneCount; ++z) {
        const Zone &zone = m_zones[std::size_t(z)];
        ZoneStatus &out = status.zones[std::size_t(z)];
        out.peak = zone.peak;
        out.mean = zone.mean;
        out.underPressure = zone.run.has_value();
        if (!zone.run)
            continue;
        out.timeAtPressure = wholeSeconds(zone.run->start, now);
        // Unlike in addReading, runs with the same start are not separated by typical peak; the
        // first zone in order stays.
        if (!longestStart || zone.run->start < *longestStart) {
            longestStart = zone.run->start;
            status.longestZone = CareZone(z);
        }
    }
    return status;
}

CareEvent RepositionMonitor::event(CareEvent::Kind kind, Timestamp now) const
{
    CareEvent made;
    made.kind = kind;
    made.time = now;
    made.mode = m_mode;
    made.simulated = m_simulated;
    return made;
}

// The oldest events drop out at capacity, but the counter goes on, so it can exceed the number
// still held.
void RepositionMonitor::record(CareEvent event)
{
    m_events.push_back(std::move(event));
    while (m_events.size() > eventCapacity)
        m_events.pop_front();
    ++m_eventCount;
}

// Records an event when the level changes, and reminders while an alert level lasts. A change
// returns early, so it never brings a reminder in the same call.
void RepositionMonitor::updateState(Timestamp now)
{
    const CareState next
        = m_paused ? CareState::paused : countdownState(elapsed(now), m_settings.interval(m_mode));
    const auto reminderPeriod = [](CareState state) -> minutes {
        return state == CareState::severelyOverdue ? severeReminder : overdueReminder;
    };
    if (next != m_state) {
        CareEvent changed = event(CareEvent::Kind::stateChanged, now);
        changed.previousState = m_state;
        changed.state = next;
        m_state = next;
        record(changed);
        // The change itself is the first notification of a level; a new level sounds again.
        m_nextReminder = isAlertState(next) ? std::optional(now + reminderPeriod(next))
                                            : std::nullopt;
        if (m_acknowledged && *m_acknowledged != next)
            m_acknowledged.reset();
        return;
    }
    if (!isAlertState(m_state) || !m_nextReminder || now < *m_nextReminder)
        return;
    // Skips periods that passed unnoticed, so a long pause yields one reminder and not a burst.
    // Due at 10:00 with a 10-minute period and called at 10:35, it records one and sets the next
    // for 10:40.
    while (*m_nextReminder <= now)
        *m_nextReminder += reminderPeriod(m_state);
    CareEvent reminder = event(CareEvent::Kind::alertReminder, now);
    reminder.state = m_state;
    record(reminder);
}

// Takes in a turn the mat has seen; no zone means the person left the mat. It either confirms a
// pending log or becomes the last turn itself, and in both cases sets the interval start and the
// confirmed start.
void RepositionMonitor::repositioned(Timestamp now, std::optional<CareZone> zone,
                                     Timestamp positionStart, Timestamp reliefStart)
{
    expirePendingLog(now);
    m_lastDetection = now;

    // Relief that counts: the zones this turn loaded (their runs began after the position that
    // was left) must have recovered for the care plan's minimum since they last carried load.
    std::optional<CareStatus::ShortRelief> shortRelief;
    seconds loadedBefore{0};
    for (int z = 0; z < careZoneCount; ++z) {
        const Zone &loaded = m_zones[std::size_t(z)];
        // Zones already loaded when the old position began were not loaded by this turn, and a
        // zone without an earlier span has no relief to measure.
        if (!loaded.run || loaded.run->start <= positionStart || loaded.spans.empty())
            continue;
        const seconds relief = wholeSeconds(loaded.spans.back().end, loaded.run->start);
        if (relief >= m_settings.minimumRelief())
            continue;
        const seconds carried = loadedSinceRecovery(loaded, now);
        // Among several zones with too little relief, the one that carried the most load decides,
        // because it leaves the least time.
        if (!shortRelief || carried > loadedBefore) {
            shortRelief = CareStatus::ShortRelief{CareZone(z), relief};
            loadedBefore = carried;
        }
    }
    // The countdown takes the shorter time left: the interval less what the zone already carried.
    const Timestamp restart = shortRelief ? now - loadedBefore : now;

    const bool confirmsLog = m_lastTurn && m_lastTurn->source == LastTurn::Source::logged
                             && m_lastTurn->confirmation == LastTurn::Confirmation::pending
                             && now - m_lastTurn->time <= confirmationWindow;
    if (confirmsLog) {
        // The logged turn already restarted the interval; the mat only vouches for it.
        m_lastTurn->confirmation = LastTurn::Confirmation::confirmed;
        m_lastTurn->zone = zone;
        CareEvent confirmed = event(CareEvent::Kind::loggedConfirmed, now);
        confirmed.zone = zone;
        confirmed.reference = m_lastTurn->time;
        confirmed.fromPosition = settledBefore(reliefStart);
        confirmed.toPosition = zone ? m_position : BodyPosition::empty;
        // The earlier time wins. For a press at 12:00 seen by the mat at 12:03, the countdown
        // stays at 12:00; with 50 minutes already carried it starts from 11:13.
        m_intervalStart = m_confirmedStart = std::min(m_lastTurn->time, restart);
        confirmed.countdownFrom = m_intervalStart;
        record(confirmed);
    } else {
        // From here the last turn is the mat's own, so an earlier log can no longer be undone.
        m_beforeLog.reset();
        m_lastTurn
            = LastTurn{now, LastTurn::Source::detected, zone, LastTurn::Confirmation::confirmed};
        CareEvent detected = event(CareEvent::Kind::repositioningDetected, now);
        detected.zone = zone;
        detected.fromPosition = settledBefore(reliefStart);
        detected.toPosition = zone ? m_position : BodyPosition::empty;
        record(detected);
        startInterval(restart);
        m_confirmedStart = restart;
    }
    // Overwritten on each detected turn, so a warning from the previous one ends when this turn
    // has enough relief. The event comes last because it reports the interval start set above.
    m_shortRelief = shortRelief;
    if (shortRelief) {
        CareEvent warning = event(CareEvent::Kind::shortRelief, now);
        warning.zone = shortRelief->zone;
        warning.relief = shortRelief->relief;
        warning.countdownFrom = m_intervalStart;
        record(warning);
    }
}

// Leaves the confirmed start to the caller, since a pending log must not move it. Clearing the
// acknowledgement lets alerts in the new interval stand unacknowledged.
void RepositionMonitor::startInterval(Timestamp at)
{
    m_intervalStart = at;
    m_acknowledged.reset();
}

// Does nothing unless a log is pending and its window has passed, so repeated calls have no
// further effect. A log exactly as old as the window is still pending.
void RepositionMonitor::expirePendingLog(Timestamp now)
{
    if (!m_lastTurn || m_lastTurn->source != LastTurn::Source::logged
        || m_lastTurn->confirmation != LastTurn::Confirmation::pending
        || now - m_lastTurn->time <= confirmationWindow)
        return;
    m_lastTurn->confirmation = LastTurn::Confirmation::notConfirmed;
    CareEvent notConfirmed = event(CareEvent::Kind::loggedNotConfirmed, now);
    notConfirmed.reference = m_lastTurn->time;
    // Unconfirmed, the countdown runs from the last turn that was confirmed.
    m_intervalStart = m_confirmedStart;
    notConfirmed.countdownFrom = m_intervalStart;
    record(notConfirmed);
    // The press had cleared the short relief; as its turn does not count, the earlier warning
    // applies again.
    if (m_beforeLog)
        m_shortRelief = m_beforeLog->shortRelief;
    m_beforeLog.reset();
}

seconds RepositionMonitor::elapsed(Timestamp now) const
{
    return wholeSeconds(m_intervalStart, now);
}
