#include "viewmodels/ward_link.h"

#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"
#include "services/recording/recorded_event_kinds.h"
#include "services/ward/ward_log.h"
#include "services/ward/ward_reports.h"
#include "viewmodels/care_controller.h"
#include "core/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"

#include <QFile>
#include <QSaveFile>

WardLink::WardLink(WardConfig config, DashboardController &controller, CareController &care,
                   WardTransport &transport, std::shared_ptr<ClockAndTimers> clock,
                   QString sequenceFile, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_controller(controller)
    , m_care(care)
    , m_transport(transport)
    , m_clock(std::move(clock))
    , m_sequenceFile(std::move(sequenceFile))
    , m_mapTopic(m_config.topic("map"))
{
    // "<last number> <stream id>". A file without a stream id (from an older version) keeps its
    // number under a new stream; a lost or unreadable one starts from 1, under a new stream too, so
    // that a station does not take the new numbers for events it already has.
    if (!m_sequenceFile.isEmpty()) {
        QFile file(m_sequenceFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> parts = file.readAll().simplified().split(' ');
            bool ok = false;
            const quint64 stored = parts.value(0).toULongLong(&ok);
            if (ok && parts.size() <= 2) {
                m_sequence = stored;
                const QString stream = QString::fromLatin1(parts.value(1));
                if (isValidWardId(stream))
                    m_stream = stream;
            } else {
                qCWarning(lcWard, "the ward's sequence file is unreadable; numbering from 1");
            }
        }
    }
    if (m_stream.isEmpty())
        m_stream = newWardEventStream();
    QObject::connect(&m_controller, &DashboardController::readingPublished, this,
                     &WardLink::readingPublished);
    QObject::connect(&m_transport, &WardTransport::connected, this, &WardLink::transportConnected);
    QObject::connect(&m_transport, &WardTransport::statusChanged, this, &WardLink::statusChanged);
    QObject::connect(&m_transport, &WardTransport::messageReceived, this,
                     &WardLink::messageReceived);
}

WardLink::~WardLink() = default;

WardMessage WardLink::offlineMessage(const WardConfig &config)
{
    return WardMessage{WardMessage::Kind::presence, config.topic("presence"), "offline", 1, true};
}

void WardLink::start()
{
    if (m_stopped || m_checker)
        return;
    m_checker = m_clock->startPeriodic(checkPeriod, [this] { check(); });
    m_transport.subscribe(m_config.topic("ack"), 1);
    m_transport.start();
}

void WardLink::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_checker.reset();
    // The last state first, so that the station keeps the bed's final picture with its time.
    publishState();
    m_transport.stop(offlineMessage(m_config));
}

void WardLink::setReplaying(bool replaying)
{
    if (m_replaying == replaying)
        return;
    m_replaying = replaying;
    check();
}

bool WardLink::isWardEventKind(const QString &kind)
{
    // Everything of the care model, notes, the link's state and the posture mode; not the
    // language of this screen nor its discarded frames.
    const std::optional<RecordedEventKind> known = recordedEventKindNamed(kind);
    if (!known)
        return false;
    switch (*known) {
    case RecordedEventKind::discardedData:
    case RecordedEventKind::languageChanged:
        return false;
    default:
        return true;
    }
}

void WardLink::recordedEvent(Timestamp time, const QString &kind, const QString &details)
{
    if (m_stopped || !isWardEventKind(kind))
        return;
    ++m_sequence;
    persistSequence();
    m_transport.publish(
        WardMessage{WardMessage::Kind::event, m_config.topic("events"),
                    wardEventPayload(m_sequence, m_stream, time, kind, details, m_config.bedId), 1,
                    false});
    // A care event usually changes the state as well; the station should not wait for it.
    check();
}

void WardLink::persistSequence()
{
    if (m_sequenceFile.isEmpty())
        return;
    QSaveFile file(m_sequenceFile);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray::number(m_sequence) + ' ' + m_stream.toLatin1() + '\n') < 0
        || !file.commit())
        qCWarning(lcWard, "cannot keep the ward's sequence number in %s",
                  qPrintable(m_sequenceFile));
}

WardBedState WardLink::currentState() const
{
    WardBedState state;
    state.bed = m_config.bedId;
    state.label = m_config.label();
    state.time = m_clock->wallNow();
    state.link = m_controller.connectionStatus();
    state.dataCurrent = m_controller.hasCurrentData();
    state.lastReading = m_controller.lastReadingTime();
    state.posture = m_controller.postureMode();
    // A figure from a stale reading would look current at the station.
    if (state.dataCurrent) {
        state.risk = m_risk;
        state.action = m_action;
    }
    state.simulated = m_controller.isSimulating();
    state.replaying = m_replaying;
    state.care = m_care.status();
    state.dueAt = wardDueTime(state.care, state.time, m_dueAt);
    state.eventStream = m_stream;
    return state;
}

void WardLink::readingPublished(const MatReading &reading)
{
    if (m_stopped)
        return;
    // Per reading only what is cheap: the advice is worked out at the next check, and the map
    // goes out at most once a second. A device sends several readings a second.
    m_latest = reading;
    m_adviceStale = true;
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    if (!m_lastMapAt || now - *m_lastMapAt >= mapPeriod) {
        m_lastMapAt = now;
        m_transport.publish(WardMessage{WardMessage::Kind::map, m_mapTopic,
                                        wardMapPayload(reading), 0, false});
    }
}

void WardLink::refreshAdvice()
{
    if (!m_adviceStale || !m_latest)
        return;
    m_adviceStale = false;
    // Only the rule that holds: the station words it in its own language.
    const IntelligentRecommendation::Outcome advice = IntelligentRecommendation::outcomeOf(
        *m_latest, m_controller.isHighPressureSustained(), m_controller.postureMode());
    m_risk = advice.level;
    m_action = advice.titleKey;
}

void WardLink::check()
{
    if (m_stopped)
        return;
    refreshAdvice();
    const WardBedState state = currentState();
    const WardStateSignature signature = wardStateSignature(state);
    if (m_lastSignature && *m_lastSignature == signature
        && m_clock->monotonicNow() - m_lastStateAt < statePeriod)
        return;
    publishState();
}

void WardLink::publishState()
{
    refreshAdvice();
    const WardBedState state = currentState();
    m_dueAt = state.dueAt;
    m_lastSignature = wardStateSignature(state);
    m_lastStateAt = m_clock->monotonicNow();
    m_transport.publish(WardMessage{WardMessage::Kind::state, m_config.topic("state"),
                                    compactJson(wardStateObject(state)), 1, true});
}

void WardLink::transportConnected()
{
    if (m_stopped)
        return;
    m_transport.publish(
        WardMessage{WardMessage::Kind::presence, m_config.topic("presence"), "online", 1, true});
    publishState();
}

void WardLink::messageReceived(const QByteArray &topic, const QByteArray &payload, bool retained)
{
    // Acknowledgements are never retained; a stored one would be an old alert's.
    if (m_stopped || retained || topic != m_config.topic("ack"))
        return;
    const WardDecoded<WardAckReport> decoded = decodeWardAck(payload);
    const auto *ack = std::get_if<WardAckReport>(&decoded);
    if (!ack || ack->bed != m_config.bedId) {
        qCWarning(lcWard, "ignored an unreadable acknowledgement from the ward");
        return;
    }
    // A station acknowledging that this bed was offline has nothing to tell its carers.
    if (ack->level == WardAlertLevel::offline)
        return;
    emit stationAcknowledged(ack->level == WardAlertLevel::severelyOverdue
                                 ? CareState::severelyOverdue
                                 : CareState::overdue,
                             ack->station);
}
