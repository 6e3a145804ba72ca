/*
 * Rebuilds what the dashboard showed at a chosen moment of a recorded session from two sources:
 * the readings in a window of time and the session's list of events. Opening sorts the events once
 * into time-ordered lists and then seeks to the start, in that order, because feeding a reading
 * asks postureAt() for the posture at its time. A seek clears what was built from readings and
 * feeds a fresh window; a short step forward feeds only newer readings. Both set m_position, and
 * careStatus() combines the pressure times from the fed readings with a walk over the care events
 * up to that position.
 */
#include "services/recording/replay_session.h"

#include "services/recording/recorded_care.h"

#include "models/care_texts.h"
#include "services/recording/care_event_record.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace std::chrono;

namespace {

// Serves both to compare events and to look up the last posture change before the session, so the
// two must use the same name.
const QString postureKind = recordedEventName(RecordedEventKind::postureChanged);

std::optional<PatientPostureMode> postureOf(const QString &details)
{
    return postureModeNamed(details);
}

// Lets loadEvents() infer the posture before a change: a first change to seated means the session
// began supine.
PatientPostureMode other(PatientPostureMode mode)
{
    return mode == PatientPostureMode::seated ? PatientPostureMode::supine
                                              : PatientPostureMode::seated;
}

// Fractions are cut off, so 59.9 s gives 59 s, and a `to` at or before `from` gives zero rather
// than a negative time.
seconds wholeSeconds(Timestamp from, Timestamp to)
{
    return to <= from ? seconds(0) : duration_cast<seconds>(to - from);
}

} // namespace

// The switch has no default, so compilers that check enum switches can point out a new reason left
// without a key; the last return covers a value outside the enum.
QString replayOpenErrorKey(ReplayOpenError error)
{
    switch (error) {
    case ReplayOpenError::noRecordings:
        return QStringLiteral("replay_error_no_recordings");
    case ReplayOpenError::unreadable:
        return QStringLiteral("replay_error_unreadable");
    case ReplayOpenError::unknownSession:
        return QStringLiteral("replay_error_unknown_session");
    case ReplayOpenError::noReadings:
        return QStringLiteral("replay_error_no_readings");
    }
    return QStringLiteral("replay_error_unreadable");
}

// Kinds are compared by their stored names. A kind that matches none of the groups gets no mark,
// though it stays in the event list.
std::optional<ReplayMarkKind> replayMarkKind(const RecordedEvent &event)
{
    const QString &kind = event.kind;
    if (kind == recordedEventName(RecordedEventKind::repositionDetected)
        || kind == recordedEventName(RecordedEventKind::repositionLogged))
        return ReplayMarkKind::turn;
    if (kind == recordedEventName(RecordedEventKind::careState)) {
        // The details begin with the change itself, "a -> b", before the first separator. The
        // first section() drops what follows the separator and the second takes "b", the state
        // entered.
        const QString to = event.details.section(recordedDetailSeparator, 0, 0)
                               .section(QStringLiteral(" -> "), 1, 1);
        const std::optional<CareState> state = careStateNamed(to);
        // A state name that cannot be read still gets a mark, but the ordinary care one rather
        // than the alert one.
        return state && isAlertState(*state) ? ReplayMarkKind::careAlert : ReplayMarkKind::care;
    }
    if (kind == recordedEventName(RecordedEventKind::careAlertAcknowledged)
        || kind == recordedEventName(RecordedEventKind::careLogConfirmed)
        || kind == recordedEventName(RecordedEventKind::careLogNotConfirmed))
        return ReplayMarkKind::care;
    if (kind == recordedEventName(RecordedEventKind::connectionLost))
        return ReplayMarkKind::connectionLost;
    if (kind == recordedEventName(RecordedEventKind::connectionBack))
        return ReplayMarkKind::connectionBack;
    if (kind == postureKind)
        return ReplayMarkKind::posture;
    return std::nullopt;
}

// The checks go from cheap to costly and stop at the first failure, which returns null. `error` is
// written only on failure, so its old value stays after a success.
std::unique_ptr<ReplaySession> ReplaySession::open(const QString &dataDir, qint64 sessionId,
                                                   ReplayContext context, ReplayOpenError *error,
                                                   bool walkTimesNow)
{
    const auto fail = [error](ReplayOpenError why) {
        if (error)
            *error = why;
        return std::unique_ptr<ReplaySession>();
    };
    // Tested before the reader is made, so that a missing file is reported as "no recordings" and
    // not as an unreadable one.
    if (!QFileInfo::exists(QDir(dataDir).filePath(recordingFileName())))
        return fail(ReplayOpenError::noRecordings);
    auto reader = std::make_unique<RecordingReader>(dataDir);
    if (!reader->isUsable())
        return fail(ReplayOpenError::unreadable);
    const std::optional<SessionInfo> info = reader->session(sessionId);
    if (!info)
        return fail(ReplayOpenError::unknownSession);
    if (info->readingCount <= 0)
        return fail(ReplayOpenError::noReadings);
    // The constructor is private, so std::make_unique cannot call it. From here on the reader
    // belongs to the session, and the walk below goes through m_reader.
    std::unique_ptr<ReplaySession> session(
        new ReplaySession(std::move(reader), dataDir, *info, context));
    if (walkTimesNow) {
        std::vector<qint64> times;
        if (!walkKeptTimes(*session->m_reader, sessionId, times, nullptr))
            return fail(ReplayOpenError::unreadable);
        // The stored count was positive, but the walk decides: without a single time there is
        // nothing to replay.
        if (times.empty())
            return fail(ReplayOpenError::noReadings);
        session->setKeptTimes(std::move(times));
    }
    if (!session->loadEvents())
        return fail(ReplayOpenError::unreadable);
    // Must follow loadEvents(): the readings fed here take their posture from the lists it fills.
    if (!session->seek(info->start))
        return fail(ReplayOpenError::unreadable);
    return session;
}

// m_position reads the member m_info, not the parameter, which has been moved from by then. This
// relies on m_info being declared before m_position in the class.
ReplaySession::ReplaySession(std::unique_ptr<RecordingReader> reader, QString dataDir,
                             SessionInfo info, ReplayContext context)
    : m_reader(std::move(reader))
    , m_dataDir(std::move(dataDir))
    , m_info(std::move(info))
    , m_context(context)
    , m_position(m_info.start)
{}

// Appends to `times` in the order read. After a failure or a cancel the list may be partly filled,
// so callers drop it when this returns false.
bool ReplaySession::walkKeptTimes(RecordingReader &reader, qint64 sessionId,
                                  std::vector<qint64> &times, const std::atomic_bool *cancel)
{
    // The distance is measured from the last kept reading, not from the previous one. With a
    // one-second minimum, readings at 0.0, 0.6, 1.2, 1.8 and 2.3 s keep 0.0, 1.2 and 2.3; measured
    // from the previous reading, only the first would stay.
    std::optional<Timestamp> lastKept;
    // Remembered separately, so that a cancelled walk counts as failed whatever the reader returns
    // for a walk stopped early.
    bool cancelled = false;
    const bool read = reader.forEachReadingTime(sessionId, [&](Timestamp time) {
        // Relaxed order is enough, as the flag only asks the walk to stop and hands over no other
        // data.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return false;
        }
        // The live history's rule: a reading at least a second after the last one it kept.
        if (lastKept && time - *lastKept < SensorHistoryService::minimumInterval)
            return true;
        lastKept = time;
        times.push_back(toMicroseconds(time));
        return true;
    });
    return read && !cancelled;
}

// Uses a reader of its own and no session members, so it can run while a session is in use. An
// empty list is a valid result and differs from none, which means the walk did not finish.
std::optional<std::vector<qint64>> ReplaySession::keptTimes(const QString &dataDir,
                                                            qint64 sessionId,
                                                            const std::atomic_bool &cancel)
{
    RecordingReader reader(dataDir);
    std::vector<qint64> times;
    if (!reader.isUsable() || !walkKeptTimes(reader, sessionId, times, &cancel))
        return std::nullopt;
    return times;
}

// `times` must be in ascending order, because seek() searches it by halving. The history already
// built is not redone here; the exact one appears with the next seek.
void ReplaySession::setKeptTimes(std::vector<qint64> times)
{
    m_keptTimes = std::move(times);
    m_timesKnown = true;
}

// Works in three passes whose order matters: posture changes first, then the posture at the start,
// then the care events, which need postureAt() and so both earlier results.
bool ReplaySession::loadEvents()
{
    m_events = m_reader->events(m_info);
    for (const RecordedEvent &event : std::as_const(m_events)) {
        if (event.kind == postureKind) {
            // A change whose posture cannot be read is left out, so the posture before it carries
            // on.
            if (const std::optional<PatientPostureMode> mode = postureOf(event.details))
                m_postureChanges.emplace_back(event.time, *mode);
        } else if (event.kind == recordedEventName(RecordedEventKind::connectionLost)) {
            m_connectionLost.push_back(event.time);
        }
    }
    // The posture when the session began: the last change recorded before it, else the opposite
    // of its first change (only changes are recorded), else what the live view assumes.
    const std::optional<RecordedEvent> before = m_reader->lastEventBefore(postureKind, m_info.start);
    // The plan recorded with the session's first reading says it outright.
    const auto plan
        = std::find_if(m_events.cbegin(), m_events.cend(), [this](const RecordedEvent &e) {
              // The plan may be stamped slightly after the start: one at 0.4 s counts, one at 1.5
              // s does not and leaves the decision to the other sources.
              return e.kind == recordedEventName(RecordedEventKind::carePlan)
                     && e.time <= m_info.start + seconds(1);
          });
    // A plan without a readable mode counts as no plan, and the choice below moves on to the
    // earlier event.
    const std::optional<PatientPostureMode> planned
        = plan == m_events.cend()
              ? std::nullopt
              : postureOf(recordedDetailParts(plan->details).value(QStringLiteral("mode")));
    if (planned)
        m_initialPosture = *planned;
    else if (before && postureOf(before->details))
        m_initialPosture = *postureOf(before->details);
    else if (!m_postureChanges.empty())
        m_initialPosture = other(m_postureChanges.front().second);
    else
        m_initialPosture = m_context.fallbackPosture;

    // Holds the time of the latest logged turn before the record being read. It is updated only
    // after the conversion, so a logged turn is read with the log before it, not with its own
    // time.
    std::optional<Timestamp> lastLogged;
    for (const RecordedEvent &recorded : std::as_const(m_events)) {
        const std::optional<CareEvent> read
            = careEventFromRecord(recorded.kind, recorded.details, recorded.time,
                                  postureAt(recorded.time), lastLogged);
        if (recorded.kind == recordedEventName(RecordedEventKind::repositionLogged))
            lastLogged = recorded.time;
        if (!read) {
            // A record of a care kind that could not be read gets no mark. Other kinds, such as a
            // lost connection, may still get one, without a care event attached.
            if (!isCareRecordKind(recorded.kind)) {
                if (const std::optional<ReplayMarkKind> mark = replayMarkKind(recorded))
                    m_marks.append(ReplayMark {recorded.time, *mark, recorded, std::nullopt});
            }
            continue;
        }
        const CareEvent &event = *read;
        // Kept even when the record gets no mark, since careStatus() and the care log need it too.
        m_careEvents.push_back(event);
        if (const std::optional<ReplayMarkKind> mark = replayMarkKind(recorded))
            m_marks.append(ReplayMark {recorded.time, *mark, recorded, event});
    }
    return true;
}

PatientPostureMode ReplaySession::postureAt(Timestamp at) const
{
    // Finds the first change later than `at`; the one before it is in force. With changes to
    // seated at 10:00 and to supine at 11:00, 10:30 gives seated, 11:00 exactly gives supine, and
    // 9:59 gives the initial posture.
    const auto after = std::upper_bound(
        m_postureChanges.begin(), m_postureChanges.end(), at,
        [](Timestamp time, const std::pair<Timestamp, PatientPostureMode> &change) {
            return time < change.first;
        });
    return after == m_postureChanges.begin() ? m_initialPosture : std::prev(after)->second;
}

// Clears only what feed() builds. The events, the kept times and the count of decoded readings
// outlast a seek, and the missing monitor makes feed() create a new one from its first reading.
void ReplaySession::reset(Timestamp at)
{
    m_position = at;
    m_reading.reset();
    m_firstFed.reset();
    m_history = SensorHistoryService();
    m_streak.reset();
    m_zoneMonitor.reset();
}

bool ReplaySession::seek(Timestamp at)
{
    at = std::clamp(at, m_info.start, m_info.end);
    reset(at);
    const qint64 atUs = toMicroseconds(at);
    // The newest time the live history had kept at `at`, and the kept time from which its rules
    // give the same entries: the last one at or before 30 minutes earlier.
    if (!m_timesKnown) {
        // Until the times are walked: the 30 minutes before the position, from their first
        // reading on.
        return readRange(at - SensorHistoryService::retention, at);
    }
    auto newest = std::upper_bound(m_keptTimes.begin(), m_keptTimes.end(), atUs);
    // No kept time at or before the position means no reading there either, so the cleared state
    // is already the right answer.
    if (newest == m_keptTimes.begin())
        return true;
    --newest;
    // The window is counted back from the newest kept time, not from the position, so a position
    // long after the last reading still shows that reading and its history.
    const qint64 cut = *newest - duration_cast<microseconds>(SensorHistoryService::retention).count();
    // Finds the first kept time after the cut, then steps back one if it can. With kept times at
    // minutes 0, 10, 25 and 50 and the position at 52, the cut is 20, the search stops at 25 and
    // the step back gives 10, so minutes 10 to 52 are read. The newest time lies after the cut, so
    // the search always finds an entry.
    auto first = std::upper_bound(m_keptTimes.begin(), newest + 1, cut);
    if (first != m_keptTimes.begin())
        --first;
    return readRange(fromMicroseconds(*first), at);
}

bool ReplaySession::advanceTo(Timestamp at)
{
    at = std::clamp(at, m_info.start, m_info.end);
    // Going back needs a fresh start, because the history, streak and monitor only build forwards.
    // Without a reading there is no point to continue from.
    if (at < m_position || at - m_position > incrementalLimit || !m_reading)
        return seek(at);
    // One microsecond past the last reading fed, so that it is not fed twice, which would count it
    // again in the streak.
    const Timestamp from = m_reading->timestamp() + microseconds(1);
    m_position = at;
    // When the position has not passed the last reading's time there is nothing to read, and that
    // counts as success.
    return from > at || readRange(from, at);
}

bool ReplaySession::readRange(Timestamp from, Timestamp to)
{
    // Returning true keeps the reader going to the end of the range; its result tells seek() and
    // advanceTo() whether the read worked.
    return m_reader->forEachReading(m_info.id, from, to, [this](const MatReading &reading) {
        feed(reading);
        return true;
    });
}

// Readings must come in time order, as the history, the streak and the monitor each build on the
// ones before.
void ReplaySession::feed(const MatReading &reading)
{
    ++m_decoded;
    const Timestamp time = reading.timestamp();
    // Marks where the fed window begins, which careStatus() needs to tell whether a run of
    // pressure may be older than the window.
    if (!m_firstFed)
        m_firstFed = time;
    m_history.record(reading);
    // As the live controller counts it: consecutive readings with a high-pressure point.
    m_streak.add(reading.highPressurePointCount() > 0);
    // Taken at the reading's own time, not at the position, because the window may reach back past
    // a posture change.
    const PatientPostureMode mode = postureAt(time);
    if (!m_zoneMonitor) {
        m_zoneMonitor = std::make_unique<RepositionMonitor>(m_context.careSettings, mode, time);
    } else {
        // A gap has to be reported before the reading that ends it. For readings at 12:00:00 and
        // 12:00:20 the monitor is given 12:00:00 as the last data and 12:00:05 as the moment it
        // ran out; a gap of exactly 5 s is not reported.
        if (m_reading && time - m_reading->timestamp() > staleAfter)
            m_zoneMonitor->setDataAvailability(false, m_reading->timestamp(),
                                               m_reading->timestamp() + staleAfter);
        // Set before the reading is added, so that the reading is judged in its own posture.
        m_zoneMonitor->setPostureMode(mode, time);
    }
    m_zoneMonitor->addReading(reading, time);
    // Stored last, since the gap test above compares against the previous reading.
    m_reading = reading;
}

// Only the first loss after the last reading needs testing: if that one lies beyond the position,
// later ones do too. A loss at the same time as the reading does not count.
bool ReplaySession::lostAfterLastReading() const
{
    const Timestamp last = m_reading ? m_reading->timestamp() : m_info.start;
    const auto it = std::upper_bound(m_connectionLost.begin(), m_connectionLost.end(), last);
    return it != m_connectionLost.end() && *it <= m_position;
}

bool ReplaySession::hasCurrentData() const
{
    // A reading 4.9 s old is current and one 5.0 s old is not. A recorded connection loss ends
    // this at once, without waiting for the 5 s.
    return m_reading && m_position - m_reading->timestamp() < staleAfter
           && !lostAfterLastReading();
}

std::optional<Timestamp> ReplaySession::lastReadingTime() const
{
    if (!m_reading)
        return std::nullopt;
    return m_reading->timestamp();
}

// Events at exactly the position are included. The search relies on m_careEvents being in time
// order.
std::vector<CareEvent>::const_iterator ReplaySession::careEnd() const
{
    return std::upper_bound(m_careEvents.begin(), m_careEvents.end(), m_position,
                            [](Timestamp time, const CareEvent &event) {
                                return time < event.time;
                            });
}

std::deque<CareEvent> ReplaySession::careEvents() const
{
    auto begin = m_careEvents.begin();
    const auto end = careEnd();
    // The live log keeps as many.
    if (std::size_t(end - begin) > RepositionMonitor::eventCapacity)
        begin = end - std::ptrdiff_t(RepositionMonitor::eventCapacity);
    return std::deque<CareEvent>(begin, end);
}

// Starts from the monitor's status for the zone times, then overwrites the countdown, last turn,
// state and freshness with what the recorded events and the last reading say at m_position.
CareStatus ReplaySession::careStatus() const
{
    CareStatus status = m_zoneMonitor ? m_zoneMonitor->status(m_position) : CareStatus {};
    // A run that began within a relief hold of the first reading seen may have begun before it
    // (a short dip does not end a run), unless nothing came before.
    if (m_firstFed && *m_firstFed > m_info.start) {
        // With a window of 30 minutes and a hold of one minute, a zone under pressure for 29:30 is
        // marked, as 30:30 reaches 30:00, while one at 28:00 is not. The hold is rounded up so
        // that a part of a second is not lost.
        const seconds seen = wholeSeconds(*m_firstFed, m_position);
        const auto hold = ceil<seconds>(m_context.careSettings.holdTime(status.mode));
        for (ZoneStatus &zone : status.zones)
            zone.startUnknown = zone.underPressure && zone.timeAtPressure + hold >= seen;
    }
    // Taken from the recorded changes at the position, because the monitor's mode dates from the
    // last reading fed and a change may have come since.
    status.mode = postureMode();
    status.interval = m_context.careSettings.interval(status.mode);

    // The countdown as the recorded events left it: a turn (detected or logged) or somebody
    // coming back onto an empty mat restarts it; the recorded state is the state on show.
    Timestamp intervalStart = m_info.start;
    std::optional<CareState> recordedState;
    // The level acknowledged in the current interval; onSchedule is never one.
    CareState acknowledged = CareState::onSchedule;
    // The zero time does no harm: it is used only with an acknowledged alert level, and that is
    // stored together with its time.
    Timestamp acknowledgedAt{};
    std::optional<LastTurn> lastTurn;
    std::optional<CareStatus::ShortRelief> shortRelief;
    bool checkMat = false;
    for (auto it = m_careEvents.begin(); it != careEnd(); ++it) {
        const CareEvent &event = *it;
        switch (event.kind) {
        case CareEvent::Kind::repositioningDetected:
            // A detected turn needs no confirmation. Like a logged one it starts a new interval,
            // so the acknowledgement and the short relief of the old interval end with it.
            lastTurn = LastTurn {event.time, LastTurn::Source::detected, event.zone,
                                 LastTurn::Confirmation::confirmed};
            intervalStart = event.time;
            acknowledged = CareState::onSchedule;
            shortRelief.reset();
            break;
        case CareEvent::Kind::repositioningLogged:
            // Stays pending until one of the events below settles it.
            lastTurn = LastTurn {event.time, LastTurn::Source::logged, std::nullopt,
                                 LastTurn::Confirmation::pending};
            intervalStart = event.time;
            acknowledged = CareState::onSchedule;
            shortRelief.reset();
            break;
        case CareEvent::Kind::loggedConfirmed:
            // Applies only while the logged turn is still the latest one. If a detected turn has
            // replaced it, a late confirmation must not change that turn's zone. The two cases
            // below follow the same rule.
            if (lastTurn && lastTurn->source == LastTurn::Source::logged) {
                lastTurn->confirmation = LastTurn::Confirmation::confirmed;
                lastTurn->zone = event.zone;
            }
            break;
        case CareEvent::Kind::loggedNotConfirmed:
            if (lastTurn && lastTurn->source == LastTurn::Source::logged)
                lastTurn->confirmation = LastTurn::Confirmation::notConfirmed;
            break;
        case CareEvent::Kind::loggedCarerConfirmed:
            if (lastTurn && lastTurn->source == LastTurn::Source::logged)
                lastTurn->confirmation = LastTurn::Confirmation::carerConfirmed;
            break;
        case CareEvent::Kind::loggedUndone:
            // What the log replaced is not in the record: the countdown's start is.
            lastTurn.reset();
            break;
        case CareEvent::Kind::shortRelief:
            shortRelief = CareStatus::ShortRelief {*event.zone, event.relief};
            break;
        case CareEvent::Kind::checkMat:
            checkMat = true;
            break;
        case CareEvent::Kind::stateChanged:
            // Leaving "paused" means that somebody is back on the mat, so the countdown starts
            // afresh. Entering it leaves the start where it was.
            if (event.previousState == CareState::paused && event.state != CareState::paused) {
                intervalStart = event.time;
                acknowledged = CareState::onSchedule;
            }
            recordedState = event.state;
            break;
        case CareEvent::Kind::alertAcknowledged:
            // The level is kept along with the time, because an acknowledgement holds for that
            // level only and for a limited time.
            acknowledged = event.state;
            acknowledgedAt = event.time;
            break;
        case CareEvent::Kind::alertReminder:
        case CareEvent::Kind::postureModeChanged:
        case CareEvent::Kind::dataLost:
        case CareEvent::Kind::dataBack:
        case CareEvent::Kind::intervalChanged:
        case CareEvent::Kind::note:
        case CareEvent::Kind::stationAcknowledged: // changes nothing at the bed
            break;
        case CareEvent::Kind::skinCheck:
            // Later checks overwrite earlier ones, so each site shows its latest result up to the
            // position.
            if (event.site)
                status.reddened[std::size_t(*event.site)] = event.reddened;
            break;
        }
        // Events that move the countdown elsewhere than their own time say where to.
        if (event.countdownFrom)
            intervalStart = *event.countdownFrom;
    }
    status.elapsed = wholeSeconds(intervalStart, m_position);
    status.intervalStart = intervalStart;
    // Goes negative once the turn is overdue: an interval of 120 minutes with 125 elapsed leaves
    // -5 minutes.
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    // The state follows the countdown, so that the chip and the time left never disagree; only
    // "paused" (nobody on the mat) comes from the record, as no countdown can tell it.
    status.state = recordedState == CareState::paused
                       ? CareState::paused
                       : RepositionMonitor::countdownState(status.elapsed, status.interval);
    status.lastTurn = lastTurn;
    // Three conditions must hold: the level is an alert, the state is still that same level, and
    // the silence has not run out. A state that has moved on to another level therefore shows as
    // not acknowledged.
    status.acknowledged = isAlertState(acknowledged) && acknowledged == status.state
                          && m_position - acknowledgedAt < RepositionMonitor::acknowledgeSilence;
    status.shortRelief = shortRelief;
    // The warning lasts while the cells stay empty: load coming back ends it.
    const bool emptyCells = m_reading
                            && std::ranges::all_of(m_reading->pressures(), [](int value) {
                                   return value < RepositionMonitor::emptyCellLevel;
                               });
    // The recorded warning stays set during the walk above, so the cells of the last reading
    // decide whether it still shows. Without a reading it does not show.
    status.checkMat = checkMat && emptyCells && status.state != CareState::paused;
    status.unverified = !hasCurrentData();
    // Drops the monitor's own value, so that the time shown agrees with hasCurrentData(), which
    // also knows of recorded connection losses.
    status.noDataSince.reset();
    // Before the session's first reading nothing arrived at all: there is no "since".
    if (status.unverified && m_reading)
        status.noDataSince = m_reading->timestamp();
    status.simulated = m_info.simulated;
    return status;
}
