/*
 * Passes the care inputs to the repositioning model and brings its events back out. Input methods
 * call the monitor with the present time and end in afterInput(), which copies the monitor's
 * unannounced events into the log, emits them and decides on alerts and sound. Notes and station
 * acknowledgements bypass the monitor and go straight into the log. The log outlives a change of
 * source, whereas the monitor and the count of announced events start anew with it.
 */
#include "viewmodels/care_controller.h"

// The first time is read through m_clock because the parameter has been moved from by then; this
// relies on m_clock being declared before m_monitor.
CareController::CareController(std::shared_ptr<ClockAndTimers> clock, RepositionSettings settings,
                               PatientPostureMode mode, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_monitor(std::make_unique<RepositionMonitor>(settings, mode, m_clock->wallNow()))
{
    // The handle is the last member declared, so it is destroyed first, ahead of the monitor and
    // clock its callback uses.
    m_ticker = m_clock->startPeriodic(tickPeriod, [this] {
        m_monitor->tick(now());
        afterInput();
    });
}

CareController::~CareController() = default;

CareStatus CareController::status() const
{
    CareStatus status = m_monitor->status(now());
    status.simulated = m_source == CareSource::simulation;
    return status;
}

void CareController::setSource(CareSource source)
{
    // updateCareInputs() names the source at every call; without this return, each repeat would
    // throw the running countdown away.
    if (source == m_source)
        return;
    // Taken while the device's monitor still exists, and kept through the simulation until the
    // device returns.
    if (m_source == CareSource::device)
        m_deviceResume = m_monitor->resumePoint();
    const RepositionSettings settings = m_monitor->settings();
    const PatientPostureMode mode = m_monitor->postureMode();
    // The skin marks are the carer's findings on the patient: no source change clears them.
    const std::array<bool, skinSiteCount> marks = m_monitor->skinMarks();
    m_source = source;
    m_monitor = std::make_unique<RepositionMonitor>(settings, mode, now());
    m_monitor->restoreSkinMarks(marks);
    // The count belongs to one monitor. Left at 3 from the old one, it would hide the first three
    // events of a new monitor that already counts five.
    m_announcedEvents = 0;
    // A simulation always starts from nothing: it has no past worth resuming.
    if (source == CareSource::device && m_deviceResume)
        m_monitor->resume(*m_deviceResume, now());
    afterInput();
}

void CareController::addReading(const MatReading &reading)
{
    if (reading.isSimulated() != (m_source == CareSource::simulation))
        return;
    m_monitor->addReading(reading, now());
    afterInput();
}

void CareController::setPostureMode(PatientPostureMode mode)
{
    m_monitor->setPostureMode(mode, now());
    afterInput();
}

void CareController::setDataAvailability(bool current, std::optional<Timestamp> lastReading)
{
    m_monitor->setDataAvailability(current, lastReading, now());
    afterInput();
}

void CareController::setSettings(const RepositionSettings &settings)
{
    m_monitor->setSettings(settings, now());
    afterInput();
}

void CareController::restoreSettings(const RepositionSettings &settings)
{
    m_monitor->setSettings(settings, now(), false);
    afterInput();
}

bool CareController::setInterval(PatientPostureMode mode, std::chrono::minutes interval)
{
    RepositionSettings settings = m_monitor->settings();
    if (!settings.setInterval(mode, interval))
        return false;
    // Choosing the interval already in force succeeds without a log entry or settingsChanged.
    if (settings == m_monitor->settings())
        return true;
    setSettings(settings);
    emit settingsChanged(settings);
    return true;
}

void CareController::logRepositioning()
{
    m_monitor->logRepositioning(now());
    afterInput();
}

void CareController::confirmUnseenTurn()
{
    m_monitor->confirmUnseenTurn(now());
    afterInput();
}

void CareController::undoLoggedTurn()
{
    m_monitor->undoLoggedTurn(now());
    afterInput();
}

void CareController::addNote(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    CareEvent note;
    note.kind = CareEvent::Kind::note;
    note.time = now();
    note.mode = m_monitor->postureMode();
    note.simulated = m_source == CareSource::simulation;
    note.note = text;
    appendToLog(note);
    emit eventRecorded(note);
    emit changed();
}

void CareController::recordStationAcknowledgement(CareState level, const QString &station)
{
    // Only written down: the carers at the bed still see and silence their own alert.
    CareEvent event;
    event.kind = CareEvent::Kind::stationAcknowledged;
    event.time = now();
    event.mode = m_monitor->postureMode();
    event.simulated = m_source == CareSource::simulation;
    event.state = level;
    event.note = station;
    appendToLog(event);
    emit eventRecorded(event);
    emit changed();
}

void CareController::acknowledge()
{
    m_monitor->acknowledge(now());
    afterInput();
}

void CareController::setSkinReddened(SkinSite site, bool reddened)
{
    m_monitor->setSkinReddened(site, reddened, now());
    afterInput();
}

void CareController::appendToLog(const CareEvent &event)
{
    m_log.push_back(event);
    while (m_log.size() > RepositionMonitor::eventCapacity)
        m_log.pop_front();
}

void CareController::afterInput()
{
    const Timestamp at = now();
    const std::deque<CareEvent> &events = m_monitor->events();
    // With 12 events counted and 10 announced, the last 2 are fresh. The deque's size caps the
    // number, so the loop cannot start before begin() when fewer events are held than were
    // counted.
    const quint64 fresh
        = std::min<quint64>(m_monitor->eventCount() - m_announcedEvents, events.size());
    m_announcedEvents = m_monitor->eventCount();
    bool soundDue = false;
    for (auto it = events.end() - qsizetype(fresh); it != events.end(); ++it) {
        CareEvent event = *it;
        // Named by the model it came from, whatever the last reading was.
        event.simulated = m_source == CareSource::simulation;
        appendToLog(event);
        emit eventRecorded(event);
        const bool notification
            = (event.kind == CareEvent::Kind::stateChanged && isAlertState(event.state))
              || event.kind == CareEvent::Kind::alertReminder;
        if (notification) {
            emit alertRaised(event.state);
            soundDue = true;
        }
    }
    // The sound follows the notifications' schedule, never faster.
    const CareStatus current = m_monitor->status(at);
    // Judged by the status after all fresh events, so an alert already over or acknowledged stays
    // silent; several notifications in one pass give a single cue.
    if (soundDue && isAlertState(current.state) && !current.acknowledged
        && m_monitor->settings().alertSound())
        emit soundCue();
    // Emitted even without a fresh event, so that each tick moves the countdown on show.
    emit changed();
}
