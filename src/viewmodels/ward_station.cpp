#include "viewmodels/ward_station.h"

#include "services/ward/ward_config.h"
#include "services/ward/ward_log.h"
#include "core/clock_and_timers.h"

#include <QTimeZone>

#include <algorithm>

using namespace std::chrono;

namespace {

Timestamp toTimestamp(const QDateTime &time)
{
    return Timestamp(milliseconds(time.toMSecsSinceEpoch()));
}

QDateTime toDateTime(Timestamp time, int offsetSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(time.time_since_epoch()).count(),
        Qt::OffsetFromUTC, offsetSeconds);
}

std::optional<WardAlertLevel> alertOfState(CareState state)
{
    if (state == CareState::severelyOverdue)
        return WardAlertLevel::severelyOverdue;
    if (state == CareState::overdue)
        return WardAlertLevel::overdue;
    return std::nullopt;
}

StationGroup groupOfState(CareState state)
{
    switch (state) {
    case CareState::severelyOverdue:
        return StationGroup::severelyOverdue;
    case CareState::overdue:
        return StationGroup::overdue;
    case CareState::dueSoon:
        return StationGroup::dueSoon;
    case CareState::onSchedule:
        return StationGroup::onSchedule;
    case CareState::paused:
        return StationGroup::paused;
    }
    return StationGroup::offline;
}

} // namespace

QString stationRefusalKey(StationBrokerRefusal refusal)
{
    switch (refusal) {
    case StationBrokerRefusal::none:
        return {};
    case StationBrokerRefusal::acknowledgements:
        return QStringLiteral("station_publish_refused");
    case StationBrokerRefusal::subscription:
        return QStringLiteral("station_subscription_refused");
    case StationBrokerRefusal::brokerNotTrusted:
        return QStringLiteral("station_refused_broker_not_trusted");
    case StationBrokerRefusal::certificate:
        return QStringLiteral("station_refused_certificate");
    case StationBrokerRefusal::identity:
        return QStringLiteral("station_refused_identity");
    case StationBrokerRefusal::password:
        return QStringLiteral("station_refused_password");
    case StationBrokerRefusal::localFiles:
        return QStringLiteral("station_refused_local_files");
    case StationBrokerRefusal::protocol:
        return QStringLiteral("station_refused_protocol");
    }
    return {};
}

quint64 eventsLostBeforeStream(const std::optional<std::pair<QString, quint64>> &previous,
                               const QString &stream, quint64 firstSeq)
{
    // The first stream this station hears of a bed: it joins midway, and what the bed sent
    // before the station listened was never the station's to receive.
    if (!previous)
        return 0;
    // A bed that did not name its streams and now does (an older bedside updated) goes on with
    // its numbers under the new name.
    if (previous->first.isEmpty() && !stream.isEmpty() && firstSeq > previous->second)
        return firstSeq - previous->second - 1;
    // A counter started again while the station listened: it starts at 1, so every number below
    // the first one received was sent and lost on the way.
    return firstSeq - 1;
}

WardStation::WardStation(QString wardId, QString stationId, std::shared_ptr<ClockAndTimers> clock,
                         WardStationSettings settings, QObject *parent)
    : QObject(parent)
    , m_wardId(std::move(wardId))
    , m_stationId(std::move(stationId))
    , m_clock(std::move(clock))
    , m_settings(settings)
{}

WardStation::~WardStation() = default;

void WardStation::start()
{
    if (m_ticker)
        return;
    m_ticker = m_clock->startPeriodic(tickPeriod, [this] {
        evaluate();
        emit changed();
    });
}

Timestamp WardStation::now() const
{
    return m_clock->wallNow();
}

void WardStation::setSoundEnabled(bool enabled)
{
    m_settings.sound = enabled;
}

void WardStation::setBrokerConnected(bool connected)
{
    if (connected == m_brokerConnected)
        return;
    m_brokerConnected = connected;
    if (connected) {
        m_brokerLostSince.reset();
        m_connectedAt = m_clock->monotonicNow();
    }
    else
        m_brokerLostSince = m_clock->wallNow();
    evaluate();
    emit changed();
}

void WardStation::setBrokerRefusal(StationBrokerRefusal refusal)
{
    if (refusal == m_brokerRefusal)
        return;
    m_brokerRefusal = refusal;
    emit changed();
}

WardStation::Bed &WardStation::bedNamed(const QString &id)
{
    const auto known = m_index.constFind(id);
    if (known != m_index.constEnd())
        return m_beds[*known];
    m_index.insert(id, m_beds.size());
    m_beds.push_back(Bed{});
    m_beds.back().id = id;
    m_beds.back().label = id;
    return m_beds.back();
}

void WardStation::ignore(WardInputProblem problem)
{
    switch (problem) {
    case WardInputProblem::oversized:
        ++m_ignored.oversized;
        break;
    case WardInputProblem::malformed:
        ++m_ignored.malformed;
        break;
    case WardInputProblem::unknownSchema:
        ++m_ignored.unknownSchema;
        break;
    }
    emit changed();
}

void WardStation::receive(const QByteArray &topic, const QByteArray &payload, bool retained)
{
    const std::optional<WardTopic> parsed = parseWardTopic(topic);
    if (!parsed || parsed->ward != m_wardId) {
        ignore(payload.size() > wardMaxPayload ? WardInputProblem::oversized
                                               : WardInputProblem::malformed);
        return;
    }
    // Decoded before the bed is looked up, so that garbage never creates a tile.
    Bed *bed = nullptr;
    switch (parsed->leaf) {
    case WardLeaf::state: {
        const auto decoded = decodeWardState(payload);
        if (const auto *problem = std::get_if<WardInputProblem>(&decoded))
            return ignore(*problem);
        const auto &state = std::get<WardStateReport>(decoded);
        if (state.bed != parsed->bed)
            return ignore(WardInputProblem::malformed);
        bed = &bedNamed(parsed->bed);
        receiveState(*bed, state, retained);
        break;
    }
    case WardLeaf::presence: {
        const auto decoded = decodeWardPresence(payload);
        if (const auto *problem = std::get_if<WardInputProblem>(&decoded))
            return ignore(*problem);
        bed = &bedNamed(parsed->bed);
        receivePresence(*bed, std::get<bool>(decoded), retained);
        break;
    }
    case WardLeaf::map: {
        const auto decoded = decodeWardMap(payload);
        if (const auto *problem = std::get_if<WardInputProblem>(&decoded))
            return ignore(*problem);
        // A map changes no alert: the tile is repainted, nothing else.
        bedNamed(parsed->bed).map = std::get<WardMapReport>(decoded);
        emit bedChanged(parsed->bed);
        emit changed();
        return;
    }
    case WardLeaf::events: {
        const auto decoded = decodeWardEvent(payload);
        if (const auto *problem = std::get_if<WardInputProblem>(&decoded))
            return ignore(*problem);
        const auto &event = std::get<WardEventReport>(decoded);
        if (event.bed != parsed->bed)
            return ignore(WardInputProblem::malformed);
        bed = &bedNamed(parsed->bed);
        receiveEvent(*bed, event);
        break;
    }
    case WardLeaf::ack: {
        const auto decoded = decodeWardAck(payload);
        if (const auto *problem = std::get_if<WardInputProblem>(&decoded))
            return ignore(*problem);
        const auto &ack = std::get<WardAckReport>(decoded);
        if (ack.bed != parsed->bed)
            return ignore(WardInputProblem::malformed);
        // Our own acknowledgement comes back through the subscription: already applied.
        if (ack.station == m_stationId)
            return;
        bed = &bedNamed(parsed->bed);
        receiveAck(*bed, ack);
        break;
    }
    }
    evaluate(bed);
    if (bed)
        emit bedChanged(bed->id);
    emit changed();
}

void WardStation::receiveState(Bed &bed, const WardStateReport &state, bool retained)
{
    const nanoseconds now = m_clock->monotonicNow();
    const Timestamp wallNow = m_clock->wallNow();
    const Timestamp sent = toTimestamp(state.time);
    // A message published just now tells the bed's clock against ours (loopback and a ward's
    // network deliver within milliseconds); a stored (retained) one is older by an unknown time.
    if (!retained)
        bed.skew = duration_cast<milliseconds>(sent - wallNow);
    const nanoseconds skew = bed.skew.value_or(milliseconds(0));
    bed.ageAtReceipt = retained ? std::max(nanoseconds(0), nanoseconds((wallNow + skew) - sent))
                                : nanoseconds(0);
    bed.stateReceivedAt = now;
    bed.state = state;
    bed.label = state.label;
    bed.labelsSeen.insert(state.label, now);
    // A state sent by the bed means it is there, whatever an older presence said.
    if (!retained)
        bed.online = true;
    else if (bed.online == false && !bed.offlineSince)
        bed.offlineSince = state.time;
}

void WardStation::receivePresence(Bed &bed, bool online, bool retained)
{
    if (bed.online == online)
        return;
    bed.online = online;
    if (online) {
        bed.offlineSince.reset();
    } else if (!retained) {
        bed.offlineSince = bedClockNow(bed);
    } else if (bed.state) {
        // The broker kept `offline`: the bed's last state is the latest time known of it.
        bed.offlineSince = bed.state->time;
    }
}

void WardStation::receiveEvent(Bed &bed, const WardEventReport &event)
{
    // The bed numbers its events within a stream: an event sent again after a reconnection is
    // dropped, a gap is counted (those events were lost on the way). A stream not seen before is
    // a counter that started again: its numbers are new, even when lower than the old stream's.
    const auto known = std::find_if(bed.streams.begin(), bed.streams.end(),
                                    [&event](const auto &stream) { return stream.first == event.stream; });
    if (known == bed.streams.end()) {
        m_lostEvents += eventsLostBeforeStream(bed.streams.empty()
                                                   ? std::nullopt
                                                   : std::optional(bed.streams.back()),
                                               event.stream, event.seq);
        bed.streams.emplace_back(event.stream, event.seq);
        if (bed.streams.size() > streamsPerBed)
            bed.streams.pop_front();
    } else {
        if (event.seq <= known->second)
            return;
        if (event.seq > known->second + 1)
            m_lostEvents += event.seq - known->second - 1;
        known->second = event.seq;
    }
    StationLogEntry entry;
    entry.time = event.time;
    entry.kind = event.kind;
    entry.details = event.details;
    appendLog(bed, std::move(entry));
}

void WardStation::receiveAck(Bed &bed, const WardAckReport &ack)
{
    // Another station's acknowledgement silences that level here too: somebody saw it.
    if (bed.alert == ack.level && !bed.acknowledged.contains(ack.level))
        bed.acknowledged.append(ack.level);
    StationLogEntry entry;
    entry.time = ack.time;
    entry.acknowledgement = true;
    entry.station = ack.station;
    entry.level = ack.level;
    appendLog(bed, std::move(entry));
}

void WardStation::appendLog(Bed &bed, StationLogEntry entry)
{
    bed.log.push_back(std::move(entry));
    while (bed.log.size() > m_settings.logLimit)
        bed.log.pop_front();
}

bool WardStation::acknowledge(const QString &id)
{
    const auto known = m_index.constFind(id);
    if (known == m_index.constEnd())
        return false;
    Bed &bed = m_beds[*known];
    if (!bed.alert || bed.acknowledged.contains(*bed.alert))
        return false;
    const WardAlertLevel level = *bed.alert;
    bed.acknowledged.append(level);
    bed.escalated = false;
    WardAckReport ack;
    ack.bed = bed.id;
    ack.level = level;
    ack.station = m_stationId;
    ack.time = toDateTime(m_clock->wallNow(), QDateTime::currentDateTime().offsetFromUtc());
    StationLogEntry entry;
    entry.time = ack.time;
    entry.acknowledgement = true;
    entry.station = m_stationId;
    entry.level = level;
    appendLog(bed, std::move(entry));
    const QByteArray topic = QStringLiteral("varnelo/v1/%1/%2/ack").arg(m_wardId, bed.id).toLatin1();
    emit acknowledgementReady(
        WardMessage{WardMessage::Kind::event, topic, wardAckPayload(ack), 1, false});
    evaluate(&bed);
    emit bedChanged(bed.id);
    emit changed();
    return true;
}

QDateTime WardStation::bedClockNow(const Bed &bed) const
{
    const int offset = bed.state ? bed.state->time.offsetFromUtc()
                                 : QDateTime::currentDateTime().offsetFromUtc();
    return toDateTime(m_clock->wallNow() + bed.skew.value_or(milliseconds(0)), offset);
}

StationBedView WardStation::view(const Bed &bed) const
{
    const nanoseconds now = m_clock->monotonicNow();
    StationBedView view;
    view.id = bed.id;
    view.label = bed.label;
    view.state = bed.state;
    view.map = bed.map;
    view.skew = bed.skew ? std::optional(duration_cast<seconds>(*bed.skew)) : std::nullopt;
    view.skewed = bed.skew && abs(*bed.skew) > m_settings.skewLimit;
    view.stale = !m_brokerConnected;
    for (auto it = bed.labelsSeen.constBegin(); it != bed.labelsSeen.constEnd(); ++it)
        if (now - it.value() <= m_settings.labelConflictWindow)
            view.conflictingLabels.append(it.key());
    if (view.conflictingLabels.size() < 2)
        view.conflictingLabels.clear();
    else
        view.conflictingLabels.sort();

    if (bed.state) {
        const nanoseconds age = bed.ageAtReceipt + (now - bed.stateReceivedAt);
        view.age = duration_cast<seconds>(age);
        if (bed.state->dueAt) {
            // On the bed's own clock: the due time against the message's time, less its age.
            const nanoseconds left = nanoseconds(toTimestamp(*bed.state->dueAt)
                                                 - toTimestamp(bed.state->time))
                                     - age;
            view.remaining = floor<seconds>(left);
        }
    }
    if (bed.online == false) {
        view.data = StationDataState::offline;
        view.dataSince = bed.offlineSince;
    } else if (!bed.state) {
        view.data = StationDataState::waiting;
    } else if (view.age > m_settings.noNewsAfter) {
        view.data = StationDataState::noNews;
        view.dataSince = bed.state->time;
    } else if (!bed.state->dataCurrent) {
        view.data = StationDataState::noData;
        view.dataSince = bed.state->lastReading;
    } else {
        view.data = StationDataState::live;
    }

    const std::optional<WardAlertLevel> careAlert
        = bed.state ? alertOfState(bed.state->careState) : std::nullopt;
    if (careAlert)
        view.group = groupOfState(bed.state->careState);
    else if (view.data != StationDataState::live || !bed.state)
        view.group = StationGroup::offline;
    else
        view.group = groupOfState(bed.state->careState);

    view.alert = bed.alert;
    view.escalated = bed.escalated;
    view.acknowledged = bed.alert && bed.acknowledged.contains(*bed.alert);
    // A carer at the bed silenced this level there: somebody is with the patient.
    if (bed.alert && careAlert == bed.alert && bed.state->alertAcknowledged)
        view.acknowledged = true;
    return view;
}

void WardStation::evaluate(Bed *only)
{
    const nanoseconds now = m_clock->monotonicNow();
    QList<StationAlertNotice> raised;
    bool escalatedNow = false;
    bool anyEscalated = false;
    for (Bed &bed : m_beds) {
        // A message changes its own bed only; the ticks look at them all.
        if (only && &bed != only)
            continue;
        const StationBedView seen = view(bed);
        std::optional<WardAlertLevel> level
            = bed.state ? alertOfState(bed.state->careState) : std::nullopt;
        // A lost bed is an alert of its own; a lost broker is the station's, said in its header.
        // Just after a (re)connection the retained states are still on their way: a bed is not
        // called lost for an old state before the broker had time to send the new one.
        const bool settled = m_brokerConnected && now - m_connectedAt >= connectionGrace;
        if (!level
            && (seen.data == StationDataState::offline
                || (seen.data == StationDataState::noNews && settled))
            && m_brokerConnected)
            level = WardAlertLevel::offline;
        if (level != bed.alert) {
            // An acknowledgement holds for the level it was given for only.
            bed.acknowledged.removeIf([&](WardAlertLevel l) { return l != level; });
            bed.alert = level;
            if (level && !bed.acknowledged.contains(*level))
                raised.append(StationAlertNotice{bed.id, bed.label, *level});
        }
        if (level == WardAlertLevel::severelyOverdue) {
            if (!bed.severeSince)
                bed.severeSince = now;
        } else {
            bed.severeSince.reset();
        }
        const bool acknowledged = level
                                  && (bed.acknowledged.contains(*level)
                                      || (bed.state && bed.state->alertAcknowledged
                                          && alertOfState(bed.state->careState) == level));
        const bool escalated = bed.severeSince && !acknowledged
                               && now - *bed.severeSince >= m_settings.escalateAfter;
        if (escalated && !bed.escalated)
            escalatedNow = true;
        bed.escalated = escalated;
        anyEscalated = anyEscalated || escalated;
    }
    if (!raised.isEmpty())
        emit alertsRaised(raised);
    if (!m_settings.sound)
        return;
    const bool repeatDue = !only && anyEscalated && m_lastSoundAt
                           && now - *m_lastSoundAt >= m_settings.soundRepeat;
    // A station starting (or back from a broker outage) hears every bed's retained state in one
    // burst: one sound for the lot.
    const bool burst = m_lastSoundAt && now - *m_lastSoundAt < soundBurstGap;
    if ((!raised.isEmpty() || escalatedNow || repeatDue) && !burst) {
        m_lastSoundAt = now;
        emit soundRequested();
    }
}

QList<StationBedView> WardStation::beds() const
{
    QList<StationBedView> views;
    views.reserve(qsizetype(m_beds.size()));
    for (const Bed &bed : m_beds)
        views.append(view(bed));
    std::stable_sort(views.begin(), views.end(),
                     [](const StationBedView &a, const StationBedView &b) {
                         if (a.group != b.group)
                             return a.group < b.group;
                         // By due time inside a group: the most overdue first, unknown last.
                         if (a.remaining.has_value() != b.remaining.has_value())
                             return a.remaining.has_value();
                         if (a.remaining && *a.remaining != *b.remaining)
                             return *a.remaining < *b.remaining;
                         const int byLabel = QString::localeAwareCompare(a.label, b.label);
                         if (byLabel != 0)
                             return byLabel < 0;
                         return a.id < b.id;
                     });
    return views;
}

std::optional<StationBedView> WardStation::bed(const QString &id) const
{
    const auto known = m_index.constFind(id);
    if (known == m_index.constEnd())
        return std::nullopt;
    return view(m_beds[*known]);
}

QList<StationLogEntry> WardStation::log(const QString &id) const
{
    QList<StationLogEntry> entries;
    const auto known = m_index.constFind(id);
    if (known == m_index.constEnd())
        return entries;
    const std::deque<StationLogEntry> &log = m_beds[*known].log;
    entries.reserve(qsizetype(log.size()));
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        entries.append(*it);
    return entries;
}

std::array<int, stationGroupCount> WardStation::counts() const
{
    std::array<int, stationGroupCount> counts{};
    for (const Bed &bed : m_beds)
        ++counts[std::size_t(view(bed).group)];
    return counts;
}

QList<StationBedView> WardStation::escalatedBeds() const
{
    QList<StationBedView> escalated;
    for (const StationBedView &bed : beds())
        if (bed.escalated)
            escalated.append(bed);
    return escalated;
}
