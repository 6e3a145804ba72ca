#include "viewmodels/care_controller.h"

CareController::CareController(std::shared_ptr<ClockAndTimers> clock, RepositionSettings settings,
                               PatientPostureMode mode, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_monitor(settings, mode, m_clock->wallNow())
{
    m_ticker = m_clock->startPeriodic(tickPeriod, [this] {
        m_monitor.tick(now());
        afterInput();
    });
}

CareController::~CareController() = default;

CareStatus CareController::status() const
{
    return m_monitor.status(now());
}

void CareController::addReading(const MatReading &reading)
{
    m_monitor.addReading(reading, now());
    afterInput();
}

void CareController::setPostureMode(PatientPostureMode mode)
{
    m_monitor.setPostureMode(mode, now());
    afterInput();
}

void CareController::setDataAvailability(bool current, std::optional<Timestamp> lastReading)
{
    m_monitor.setDataAvailability(current, lastReading, now());
    afterInput();
}

void CareController::setSettings(const RepositionSettings &settings)
{
    m_monitor.setSettings(settings, now());
    afterInput();
}

bool CareController::setInterval(PatientPostureMode mode, std::chrono::minutes interval)
{
    RepositionSettings settings = m_monitor.settings();
    if (!settings.setInterval(mode, interval))
        return false;
    if (settings == m_monitor.settings())
        return true;
    setSettings(settings);
    emit settingsChanged(settings);
    return true;
}

void CareController::logRepositioning()
{
    m_monitor.logRepositioning(now());
    afterInput();
}

void CareController::confirmUnseenTurn()
{
    m_monitor.confirmUnseenTurn(now());
    afterInput();
}

void CareController::undoLoggedTurn()
{
    m_monitor.undoLoggedTurn(now());
    afterInput();
}

void CareController::acknowledge()
{
    m_monitor.acknowledge(now());
    afterInput();
}

void CareController::afterInput()
{
    const Timestamp at = now();
    const std::deque<CareEvent> &events = m_monitor.events();
    const quint64 fresh
        = std::min<quint64>(m_monitor.eventCount() - m_announcedEvents, events.size());
    m_announcedEvents = m_monitor.eventCount();
    bool soundDue = false;
    for (auto it = events.end() - qsizetype(fresh); it != events.end(); ++it) {
        const CareEvent event = *it;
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
    const CareStatus current = m_monitor.status(at);
    if (soundDue && isAlertState(current.state) && !current.acknowledged
        && m_monitor.settings().alertSound())
        emit soundCue();
    emit changed();
}
