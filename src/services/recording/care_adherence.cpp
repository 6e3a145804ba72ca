/*
 * Feeds recorded events and readings into a RepositionMonitor and turns the events it raises into
 * counts. The monitor exists only from the first reading on; posture and interval changes before
 * that are kept in m_mode and m_settings and handed over when it is created. Calls that move the
 * monitor are followed by takeNewEvents, which picks up what is new and closes an interval at each
 * counted turn. finish settles the interval still open and shuts out later input.
 */
#include "services/recording/care_adherence.h"

#include "models/mat_reading.h"

#include <QStringList>

namespace {

// None both for another kind of event and for a posture change whose mode name cannot be read.
std::optional<PatientPostureMode> recordedMode(const RecordedEvent &event)
{
    if (event.kind != recordedEventName(RecordedEventKind::postureChanged))
        return std::nullopt;
    return postureModeNamed(event.details);
}

PatientPostureMode other(PatientPostureMode mode)
{
    return mode == PatientPostureMode::seated ? PatientPostureMode::supine
                                              : PatientPostureMode::seated;
}

} // namespace

CareAdherence::CareAdherence(const RepositionSettings &settings, PatientPostureMode startPosture)
    : m_settings(settings)
    , m_mode(startPosture)
{
    // A zone never under pressure is named in the mode the stretch began with.
    for (ZoneRun &zone : m_zones)
        zone.mode = startPosture;
}

void CareAdherence::addEvent(const RecordedEvent &event)
{
    if (m_finished)
        return;
    if (const std::optional<PatientPostureMode> mode = recordedMode(event)) {
        m_mode = *mode;
        if (m_monitor) {
            m_monitor->setPostureMode(*mode, event.time);
            takeNewEvents();
        }
        return;
    }
    if (event.kind == recordedEventName(RecordedEventKind::careInterval)) {
        // "<mode> <old> -> <new> min"
        const QStringList words = event.details.split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 4 && (words[0] == QLatin1String("seated") || words[0] == QLatin1String("supine"))) {
            const PatientPostureMode changed = words[0] == QLatin1String("seated")
                                                   ? PatientPostureMode::seated
                                                   : PatientPostureMode::supine;
            // setInterval comes first in the condition so that the plan changes even while there
            // is no monitor; the one created later then starts with the new interval. A refused
            // value never reaches the monitor.
            if (m_settings.setInterval(changed, std::chrono::minutes(words[3].toInt())) && m_monitor) {
                m_monitor->setSettings(m_settings, event.time, false);
                takeNewEvents();
            }
        }
        return;
    }
    // Before the first reading there is no interval yet for a logged turn to end.
    if (!m_monitor)
        return;
    if (event.kind == recordedEventName(RecordedEventKind::repositionLogged))
        m_monitor->logRepositioning(event.time);
    else if (event.kind == recordedEventName(RecordedEventKind::careLogCarerConfirmed))
        m_monitor->confirmUnseenTurn(event.time);
    else if (event.kind == recordedEventName(RecordedEventKind::careLogUndone))
        m_monitor->undoLoggedTurn(event.time);
    else
        return;
    takeNewEvents();
}

void CareAdherence::addReading(const MatReading &reading)
{
    if (m_finished)
        return;
    const Timestamp time = reading.timestamp();
    // Created with the reading's own time, so the first interval starts there and not at an
    // earlier event.
    if (!m_monitor)
        m_monitor.emplace(m_settings, m_mode, time);
    m_monitor->addReading(reading, time);
    takeNewEvents();
    const CareStatus status = m_monitor->status(time);
    for (int z = 0; z < careZoneCount; ++z) {
        const ZoneStatus &zone = status.zones[std::size_t(z)];
        ZoneRun &run = m_zones[std::size_t(z)];
        // A run is stored again at each reading while it is the longest so far, so it grows with
        // the zone's time: after a run of 40 min, one of 25 min changes nothing. A run of equal
        // length does not replace the earlier one or its mode.
        if (zone.underPressure && zone.timeAtPressure > run.longest)
            run = ZoneRun{zone.timeAtPressure, status.mode};
    }
}

void CareAdherence::finish(Timestamp end)
{
    if (m_finished)
        return;
    // Set before the monitor is looked at, so a second call cannot count the open interval twice.
    m_finished = true;
    if (!m_monitor)
        return;
    // Moves the model on to the end, so that an interval which ran out after the last event still
    // raises its state change before the flag is read.
    m_monitor->tick(end);
    takeNewEvents();
    // Due but not on time. Two turns on time, one late turn and an overdue interval at the end
    // give 4 due and 2 on time.
    if (m_pastLength)
        ++m_due;
}

void CareAdherence::takeNewEvents()
{
    const std::deque<CareEvent> &events = m_monitor->events();
    // eventCount is a running total, while the deque may hold fewer events than were raised since
    // the last call; the limit keeps the iterator below from starting before the first element.
    const quint64 fresh = std::min<quint64>(m_monitor->eventCount() - m_seen, events.size());
    m_seen = m_monitor->eventCount();
    for (auto it = events.end() - qsizetype(fresh); it != events.end(); ++it) {
        const CareEvent &event = *it;
        // In this switch, break leads to the interval bookkeeping below and so marks a turn;
        // continue goes to the next event and leaves the interval running.
        switch (event.kind) {
        case CareEvent::Kind::repositioningDetected:
            ++m_counts.detected;
            break;
        case CareEvent::Kind::loggedConfirmed:
            ++m_counts.confirmedByMat;
            // Confirming the turn the mat had just seen (at the log itself): already counted.
            if (event.reference == event.time)
                continue;
            // The mat confirmed an earlier log, say one from 10:00 at 10:03: no separate detection
            // was counted for it, so it is counted here and ends the interval.
            ++m_counts.detected;
            break;
        case CareEvent::Kind::loggedCarerConfirmed:
            // The carer's second step: the turn happened although the mat could not see it.
            ++m_counts.confirmedByCarer;
            // Takes back the log if it was counted as not confirmed before; the limit at zero
            // covers a carer who confirms before that happened.
            m_counts.notConfirmed = std::max(0, m_counts.notConfirmed - 1);
            break;
        case CareEvent::Kind::repositioningLogged:
            // A log ends the interval only once it is confirmed, by the mat or by the carer's
            // second step: three presses the mat never confirmed are no turns.
            ++m_counts.logged;
            continue;
        case CareEvent::Kind::loggedNotConfirmed:
            ++m_counts.notConfirmed;
            continue;
        case CareEvent::Kind::loggedUndone:
            m_counts.logged = std::max(0, m_counts.logged - 1);
            continue;
        case CareEvent::Kind::stateChanged:
            // Stays set until a turn ends the interval, even if the state changes again in
            // between.
            if (isAlertState(event.state))
                m_pastLength = true;
            continue;
        default:
            continue;
        }
        ++m_due;
        if (!m_pastLength)
            ++m_onTime;
        m_pastLength = false;
    }
}

PatientPostureMode postureModeAt(const QList<RecordedEvent> &events, Timestamp at,
                                 PatientPostureMode fallback)
{
    std::optional<PatientPostureMode> first;
    std::optional<PatientPostureMode> last;
    for (const RecordedEvent &event : events) {
        const std::optional<PatientPostureMode> mode = recordedMode(event);
        if (!mode)
            continue;
        if (!first)
            first = mode;
        // A change exactly at `at` is not yet in force, but it can still be the first one: with a
        // single change to seated at 10:00, asking for 10:00 gives supine.
        if (event.time < at)
            last = mode;
    }
    if (last)
        return *last;
    if (first)
        return other(*first);
    return fallback;
}
