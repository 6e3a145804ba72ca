#include "models/reposition_monitor.h"

#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <algorithm>

using namespace std::chrono;

namespace {

constexpr std::array<CareZone, MatReading::pressureCellCount> zoneTable = [] {
    std::array<CareZone, MatReading::pressureCellCount> table{};
    for (int cell = 0; cell < MatReading::pressureCellCount; ++cell) {
        const int row = cell / MatReading::columnCount;
        const bool left = cell % MatReading::columnCount <= 3;
        if (row <= 1)
            table[cell] = CareZone::sacral;
        else if (row <= 4)
            table[cell] = left ? CareZone::leftMiddle : CareZone::rightMiddle;
        else
            table[cell] = left ? CareZone::leftThigh : CareZone::rightThigh;
    }
    return table;
}();

// One cell inside each zone, for naming it with the posture's zone keys.
constexpr std::array<int, careZoneCount> zoneSampleCell = {0, 16, 20, 40, 44};

seconds wholeSeconds(Timestamp from, Timestamp to)
{
    return to <= from ? seconds(0) : duration_cast<seconds>(to - from);
}

} // namespace

CareZone careZoneOfCell(int cellIndex)
{
    return zoneTable[std::size_t(std::clamp(cellIndex, 0, MatReading::pressureCellCount - 1))];
}

QString careZoneKey(CareZone zone, PatientPostureMode mode)
{
    return hotspotZoneKey(zoneSampleCell[std::size_t(zone)], mode);
}

bool isAlertState(CareState state)
{
    return state == CareState::overdue || state == CareState::severelyOverdue;
}

bool RepositionSettings::isValidInterval(minutes interval)
{
    return interval >= minimumInterval && interval <= maximumInterval
           && interval.count() % intervalStep.count() == 0;
}

minutes RepositionSettings::interval(PatientPostureMode mode) const
{
    return mode == PatientPostureMode::seated ? m_seatedInterval : m_supineInterval;
}

bool RepositionSettings::setInterval(PatientPostureMode mode, minutes interval)
{
    if (!isValidInterval(interval))
        return false;
    (mode == PatientPostureMode::seated ? m_seatedInterval : m_supineInterval) = interval;
    return true;
}

milliseconds RepositionSettings::holdTime(PatientPostureMode mode) const
{
    return mode == PatientPostureMode::seated ? m_seatedHold : m_supineHold;
}

bool RepositionSettings::setHoldTime(PatientPostureMode mode, milliseconds hold)
{
    if (hold < seconds(1) || hold > minutes(10))
        return false;
    (mode == PatientPostureMode::seated ? m_seatedHold : m_supineHold) = hold;
    return true;
}

RepositionMonitor::RepositionMonitor(RepositionSettings settings, PatientPostureMode mode,
                                     Timestamp start)
    : m_settings(settings)
    , m_mode(mode)
    , m_start(start)
    , m_intervalStart(start)
{}

seconds RepositionMonitor::dueSoonWindow(minutes interval)
{
    return std::min<seconds>(minutes(15), duration_cast<seconds>(interval) / 4);
}

seconds RepositionMonitor::severeMargin(minutes interval)
{
    return std::min<seconds>(minutes(30), duration_cast<seconds>(interval) / 2);
}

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
    const int cellCount = std::min(int(cells.size()), MatReading::pressureCellCount);
    for (int i = 0; i < cellCount; ++i) {
        const auto zone = std::size_t(zoneTable[std::size_t(i)]);
        const int value = cells[i];
        peaks[zone] = std::max(peaks[zone], value);
        sums[zone] += value;
        ++counts[zone];
        matPeak = std::max(matPeak, value);
    }
    const bool empty = matPeak < emptyCellLevel;
    const milliseconds hold = m_settings.holdTime(m_mode);

    // The longest run before this reading changes anything: only its relief is a turn.
    std::optional<Timestamp> longestStart;
    for (const Zone &zone : m_zones)
        if (zone.run && (!longestStart || zone.run->start < *longestStart))
            longestStart = zone.run->start;

    std::optional<CareZone> turnedZone;
    for (int z = 0; z < careZoneCount; ++z) {
        Zone &zone = m_zones[std::size_t(z)];
        zone.peak = peaks[std::size_t(z)];
        zone.mean = counts[std::size_t(z)] > 0
                        ? double(sums[std::size_t(z)]) / counts[std::size_t(z)]
                        : 0.0;
        const bool loaded = zone.peak >= sustainedLoadLevel;
        if (!zone.run) {
            if (loaded)
                zone.run = ZoneRun{now, double(zone.peak), 1, std::nullopt};
            continue;
        }
        ZoneRun &run = *zone.run;
        const double typicalPeak = run.peakSum / run.peakCount;
        const bool relieved = zone.peak < emptyCellLevel || zone.peak < reliefShare * typicalPeak;
        if (loaded) {
            run.peakSum += zone.peak;
            ++run.peakCount;
        }
        if (!relieved) {
            // A dip that comes back is a wiggle, not relief.
            run.reliefStart.reset();
            continue;
        }
        if (!run.reliefStart)
            run.reliefStart = now;
        if (now - *run.reliefStart < hold)
            continue;
        const bool wasLongest = run.start == longestStart;
        const bool newMovement = !m_lastDetection || *run.reliefStart > *m_lastDetection;
        if (wasLongest && newMovement && !empty && !turnedZone)
            turnedZone = CareZone(z);
        zone.run.reset();
    }
    if (turnedZone)
        repositioned(now, turnedZone);

    if (empty) {
        if (!m_emptySince)
            m_emptySince = now;
        if (!m_paused && now - *m_emptySince >= hold) {
            if (!m_lastDetection || *m_emptySince > *m_lastDetection)
                repositioned(now, std::nullopt);
            m_paused = true;
            for (Zone &zone : m_zones)
                zone.run.reset();
        }
    } else {
        m_emptySince.reset();
        if (m_paused) {
            // Somebody is back on the mat: a new interval begins with them.
            m_paused = false;
            startInterval(now);
        }
    }
    updateState(now);
    expirePendingLog(now);
}

void RepositionMonitor::tick(Timestamp now)
{
    updateState(now);
    expirePendingLog(now);
}

void RepositionMonitor::logRepositioning(Timestamp now)
{
    expirePendingLog(now);
    record(event(CareEvent::Kind::repositioningLogged, now));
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
        record(confirmed);
    } else {
        m_lastTurn = LastTurn{now, LastTurn::Source::logged, std::nullopt,
                              LastTurn::Confirmation::pending};
    }
    startInterval(now);
    updateState(now);
}

bool RepositionMonitor::acknowledge(Timestamp now)
{
    updateState(now);
    if (!isAlertState(m_state) || m_acknowledged == m_state)
        return false;
    m_acknowledged = m_state;
    CareEvent acknowledged = event(CareEvent::Kind::alertAcknowledged, now);
    acknowledged.state = m_state;
    record(acknowledged);
    return true;
}

void RepositionMonitor::setPostureMode(PatientPostureMode mode, Timestamp now)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    record(event(CareEvent::Kind::postureModeChanged, now));
    // The elapsed time stays; only the interval it is measured against changes.
    updateState(now);
}

void RepositionMonitor::setSettings(const RepositionSettings &settings, Timestamp now, bool logged)
{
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

CareResumePoint RepositionMonitor::resumePoint() const
{
    return CareResumePoint{m_intervalStart, m_lastTurn, m_lastReading};
}

void RepositionMonitor::resume(const CareResumePoint &point, Timestamp now)
{
    m_intervalStart = point.intervalStart;
    m_lastTurn = point.lastTurn;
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
    if (lastReading && (!m_lastReading || *lastReading > *m_lastReading))
        m_lastReading = lastReading;
    if (current == m_dataCurrent)
        return;
    m_dataCurrent = current;
    if (!current) {
        // Nobody saw what happened during the gap: reliefs must start again afterwards.
        m_emptySince.reset();
        for (Zone &zone : m_zones)
            if (zone.run)
                zone.run->reliefStart.reset();
        CareEvent lost = event(CareEvent::Kind::dataLost, now);
        lost.reference = m_lastReading;
        record(lost);
    } else if (m_hadData) {
        record(event(CareEvent::Kind::dataBack, now));
    }
    m_hadData = m_hadData || current;
}

CareStatus RepositionMonitor::status(Timestamp now) const
{
    CareStatus status;
    status.mode = m_mode;
    status.interval = m_settings.interval(m_mode);
    status.elapsed = elapsed(now);
    status.intervalStart = m_intervalStart;
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    status.state = m_paused ? CareState::paused : countdownState(status.elapsed, status.interval);
    status.unverified = !m_dataCurrent;
    if (status.unverified)
        status.noDataSince = m_lastReading;
    status.simulated = m_simulated;
    status.lastTurn = m_lastTurn;
    status.acknowledged = m_acknowledged && *m_acknowledged == status.state;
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

void RepositionMonitor::record(CareEvent event)
{
    m_events.push_back(std::move(event));
    while (m_events.size() > eventCapacity)
        m_events.pop_front();
    ++m_eventCount;
}

void RepositionMonitor::updateState(Timestamp now)
{
    const CareState next
        = m_paused ? CareState::paused : countdownState(elapsed(now), m_settings.interval(m_mode));
    if (next == m_state)
        return;
    CareEvent changed = event(CareEvent::Kind::stateChanged, now);
    changed.previousState = m_state;
    changed.state = next;
    m_state = next;
    record(changed);
}

void RepositionMonitor::repositioned(Timestamp now, std::optional<CareZone> zone)
{
    expirePendingLog(now);
    m_lastDetection = now;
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
        record(confirmed);
        return;
    }
    m_lastTurn = LastTurn{now, LastTurn::Source::detected, zone, LastTurn::Confirmation::confirmed};
    CareEvent detected = event(CareEvent::Kind::repositioningDetected, now);
    detected.zone = zone;
    record(detected);
    startInterval(now);
}

void RepositionMonitor::startInterval(Timestamp at)
{
    m_intervalStart = at;
    m_acknowledged.reset();
}

void RepositionMonitor::expirePendingLog(Timestamp now)
{
    if (!m_lastTurn || m_lastTurn->source != LastTurn::Source::logged
        || m_lastTurn->confirmation != LastTurn::Confirmation::pending
        || now - m_lastTurn->time <= confirmationWindow)
        return;
    m_lastTurn->confirmation = LastTurn::Confirmation::notConfirmed;
    CareEvent notConfirmed = event(CareEvent::Kind::loggedNotConfirmed, now);
    notConfirmed.reference = m_lastTurn->time;
    record(notConfirmed);
}

seconds RepositionMonitor::elapsed(Timestamp now) const
{
    return wholeSeconds(m_intervalStart, now);
}
