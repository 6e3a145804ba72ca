#include "services/ward/mosquitto_transport.h"

#include "services/ward/ward_log.h"
#include "core/clock_and_timers.h"
#include "services/ward/ward_reason_codes.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <openssl/ssl.h>
#include <poll.h>

namespace {

void initializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The password file's first line, without its line end.
std::optional<QByteArray> readPassword(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

MosquittoTransport::MosquittoTransport(WardConfig config, WardMessage will, ClockAndTimers &clock,
                                       WardOutbox::Limits limits, QObject *parent)
    : WardTransport(parent)
    , m_config(std::move(config))
    , m_will(std::move(will))
    , m_clock(clock)
    , m_outbox(limits)
{
    initializeLibrary();
    // A persistent session (clean session off) under a fixed client id: QoS 1 events queued for
    // a station that is away survive on the broker, and this bed finds its session again.
    m_mosq = mosquitto_new(m_config.clientId().constData(), false, this);
    if (m_mosq) {
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_connect_v5_callback_set(m_mosq, &MosquittoTransport::onConnect);
        mosquitto_disconnect_v5_callback_set(m_mosq, &MosquittoTransport::onDisconnect);
        mosquitto_publish_v5_callback_set(m_mosq, &MosquittoTransport::onPublish);
        mosquitto_subscribe_v5_callback_set(m_mosq, &MosquittoTransport::onSubscribe);
        mosquitto_message_callback_set(m_mosq, &MosquittoTransport::onMessage);
        mosquitto_log_callback_set(m_mosq, &MosquittoTransport::onLog);
        mosquitto_max_inflight_messages_set(m_mosq, maxInFlight);
    }
}

MosquittoTransport::~MosquittoTransport()
{
    m_reader.reset();
    m_writer.reset();
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

bool MosquittoTransport::configure()
{
    if (!m_mosq)
        return false;
    if (m_config.tls) {
        // Verification of the broker's certificate against the ward's CA (and of its name) is
        // always on: there is no insecure mode to fall back to.
        const QByteArray ca = QFile::encodeName(m_config.caFile);
        const QByteArray cert = QFile::encodeName(m_config.certFile);
        const QByteArray key = QFile::encodeName(m_config.keyFile);
        const bool identity = !m_config.certFile.isEmpty();
        if (mosquitto_tls_set(m_mosq, ca.constData(), nullptr,
                              identity ? cert.constData() : nullptr,
                              identity ? key.constData() : nullptr, nullptr)
                != MOSQ_ERR_SUCCESS
            || mosquitto_tls_opts_set(m_mosq, 1, nullptr, nullptr) != MOSQ_ERR_SUCCESS
            || mosquitto_tls_insecure_set(m_mosq, false) != MOSQ_ERR_SUCCESS)
            return false;
    }
    if (!m_config.user.isEmpty()) {
        const std::optional<QByteArray> password = readPassword(m_config.passwordFile);
        if (!password)
            return false;
        const int rc = mosquitto_username_pw_set(m_mosq, m_config.user.toUtf8().constData(),
                                                 password->constData());
        if (rc != MOSQ_ERR_SUCCESS)
            return false;
    }
    if (!keepSessionAfterDisconnect())
        return false;
    // A station has no will: it may write nothing but acknowledgements.
    if (m_will.topic.isEmpty())
        return true;
    return mosquitto_will_set(m_mosq, m_will.topic.constData(), int(m_will.payload.size()),
                              m_will.payload.constData(), m_will.qos, m_will.retain)
           == MOSQ_ERR_SUCCESS;
}

bool MosquittoTransport::keepSessionAfterDisconnect()
{
    // The CONNECT's Session Expiry Interval. The library takes CONNECT properties only in its
    // blocking connect, which would wait for TCP's own time-out on a broker that does not answer;
    // it keeps them for every later (non-blocking) connection, though. So they are handed over in
    // a call that stops at its argument check (keepalive 1 is below the minimum of 5) before it
    // connects; the next connect_async sends them. The ward's end-to-end tests check that the
    // broker reports the session as kept.
    mosquitto_property *properties = nullptr;
    if (mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL,
                                     std::uint32_t(sessionExpiry.count()))
        != MOSQ_ERR_SUCCESS)
        return false;
    const QByteArray host = m_config.host.toUtf8();
    const int rc = mosquitto_connect_bind_v5(m_mosq, host.constData(), m_config.port, 1, nullptr,
                                             properties);
    mosquitto_property_free_all(&properties);
    return rc == MOSQ_ERR_INVAL;
}

void MosquittoTransport::start()
{
    if (m_phase != Phase::idle)
        return;
    m_configured = configure();
    if (!m_configured) {
        qCWarning(lcWard, "cannot use the ward's CA, certificate, key or password file");
        m_phase = Phase::stopped;
        setFault(WardFault::badLocalFiles);
        return;
    }
    m_housekeeping = m_clock.startPeriodic(housekeepingPeriod, [this] { service(); });
    attempt();
}

void MosquittoTransport::attempt()
{
    m_retryTimer.reset();
    m_lastTlsError.clear();
    m_phase = Phase::connecting;
    m_attemptStartedAt = m_clock.monotonicNow();
    const QByteArray host = m_config.host.toUtf8();
    const int rc = m_everAttempted ? mosquitto_reconnect_async(m_mosq)
                                   : mosquitto_connect_async(m_mosq, host.constData(),
                                                             m_config.port, keepAliveSeconds);
    const int errorNumber = errno;
    m_everAttempted = true;
    ++m_attempts;
    if (rc != MOSQ_ERR_SUCCESS) {
        qCInfo(lcWard, "cannot reach the ward's broker at %s: %s", qPrintable(m_config.url()),
               mosquitto_strerror(rc));
        connectionLost(faultOf(rc, errorNumber));
        return;
    }
    watchSocket();
    updateWriteInterest();
}

void MosquittoTransport::publish(WardMessage message)
{
    if (m_phase == Phase::stopped)
        return;
    m_outbox.push(std::move(message));
    drain();
}

void MosquittoTransport::subscribe(const QByteArray &filter, int qos)
{
    for (const auto &[known, knownQos] : m_subscriptions)
        if (known == filter && knownQos == qos)
            return;
    m_subscriptions.emplace_back(filter, qos);
    if (m_phase == Phase::connected) {
        int mid = 0;
        if (mosquitto_subscribe(m_mosq, &mid, filter.constData(), qos) == MOSQ_ERR_SUCCESS)
            m_pendingSubscriptions[mid] = filter;
        updateWriteInterest();
    }
}

void MosquittoTransport::subscribeAll()
{
    // A persistent session keeps the subscriptions on the broker, but a broker that lost its
    // store (or a first connection) does not: asking again is harmless and sends the retained
    // messages anew, which is how a (re)started station learns every bed's last state.
    m_pendingSubscriptions.clear();
    for (const auto &[filter, qos] : m_subscriptions) {
        int mid = 0;
        if (mosquitto_subscribe(m_mosq, &mid, filter.constData(), qos) == MOSQ_ERR_SUCCESS)
            m_pendingSubscriptions[mid] = filter;
    }
}

void MosquittoTransport::onMessage(mosquitto *, void *self, const struct mosquitto_message *message)
{
    auto *transport = static_cast<MosquittoTransport *>(self);
    if (!message || !message->topic)
        return;
    const QByteArray payload(static_cast<const char *>(message->payload),
                             message->payloadlen > 0 ? qsizetype(message->payloadlen) : 0);
    emit transport->messageReceived(QByteArray(message->topic), payload, message->retain);
}

void MosquittoTransport::drain()
{
    if (m_phase != Phase::connected || m_held)
        return;
    while (int(m_inFlight.size()) < maxInFlight) {
        std::optional<WardMessage> message = m_outbox.take();
        if (!message)
            break;
        int mid = 0;
        const int rc = mosquitto_publish(m_mosq, &mid, message->topic.constData(),
                                         int(message->payload.size()), message->payload.constData(),
                                         message->qos, message->retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_outbox.putBack(std::move(*message));
            break;
        }
        if (message->qos > 0)
            m_inFlight.emplace(mid, std::move(*message));
    }
    updateWriteInterest();
}

void MosquittoTransport::service()
{
    if (!m_mosq || (m_phase != Phase::connecting && m_phase != Phase::connected))
        return;
    if (m_phase == Phase::connecting) {
        // The library does not notice a refused connection while its TLS handshake waits, nor
        // a broker that never answers: look at the socket, and give up after connectTimeout.
        // A refused connection leaves the socket hung up (its error already taken by the
        // library); a connection still being made shows nothing yet.
        pollfd watched{m_watchedSocket, POLLOUT, 0};
        if (m_watchedSocket >= 0 && ::poll(&watched, 1, 0) == 1
            && (watched.revents & (POLLHUP | POLLERR)) != 0) {
            // A handshake this side finished means the port answered: with TLS 1.3 the broker
            // checks the bed's certificate only after that, and hangs up when it refuses it.
            const auto *tls = static_cast<const SSL *>(mosquitto_ssl_get(m_mosq));
            if (m_config.tls && tls && SSL_is_init_finished(tls)) {
                qCWarning(lcWard, "the ward's broker at %s hung up after the TLS handshake",
                          qPrintable(m_config.url()));
                connectionLost(faultFromTls());
                return;
            }
            qCInfo(lcWard, "cannot reach the ward's broker at %s: no answer on its port",
                   qPrintable(m_config.url()));
            connectionLost(WardFault::unreachable);
            return;
        }
        if (m_clock.monotonicNow() - m_attemptStartedAt > connectTimeout) {
            qCInfo(lcWard, "the ward's broker at %s did not answer in time",
                   qPrintable(m_config.url()));
            connectionLost(WardFault::unreachable);
            return;
        }
    }
    const int rc = mosquitto_loop(m_mosq, 0, 1);
    const int errorNumber = errno;
    if (m_phase != Phase::connecting && m_phase != Phase::connected)
        return; // a callback ended the connection
    if (rc != MOSQ_ERR_SUCCESS) {
        qCInfo(lcWard, "lost the ward's broker at %s: %s", qPrintable(m_config.url()),
               mosquitto_strerror(rc));
        connectionLost(faultOf(rc, errorNumber));
        return;
    }
    if (mosquitto_socket(m_mosq) != m_watchedSocket) {
        unwatchSocket();
        watchSocket();
    }
    drain();
}

void MosquittoTransport::onConnect(mosquitto *, void *self, int rc, int flags,
                                   const mosquitto_property *)
{
    static_cast<MosquittoTransport *>(self)->handleConnack(rc, (flags & 0x01) != 0);
}

void MosquittoTransport::handleConnack(int rc, bool sessionPresent)
{
    if (rc != 0) {
        // The CONNACK's reason code says why. Retried with back-off: an administrator may fix the
        // broker's side while the bed keeps running.
        qCWarning(lcWard, "the ward's broker refused this client: %s (reason 0x%02x)",
                  mosquitto_reason_string(rc), unsigned(rc));
        mosquitto_disconnect(m_mosq);
        connectionLost(wardConnectionFault(rc, !m_config.user.isEmpty()));
        return;
    }
    qCInfo(lcWard, "connected to the ward's broker at %s as %s/%s (session %s)",
           qPrintable(m_config.url()), qPrintable(m_config.wardId), qPrintable(m_config.bedId),
           sessionPresent ? "kept" : "new");
    m_phase = Phase::connected;
    m_sessionResumed = sessionPresent;
    m_backoff.reset();
    setFault(WardFault::none);
    subscribeAll();
    emit connected();
    emit statusChanged();
    // A new connection may be the one the administrator fixed: what was refused is offered at once.
    resume();
}

void MosquittoTransport::onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *)
{
    auto *transport = static_cast<MosquittoTransport *>(self);
    // rc 0 is our own disconnect; a reason code of 0x80 or more is the broker's DISCONNECT
    // (another client took this one's id, or an administrator's action); anything else is a lost
    // link, handled after the loop returns (or here, when the library noticed it inside a call of
    // ours).
    if (rc == 0 || transport->m_phase != Phase::connected)
        return;
    if (WardReason::isRefusal(rc)) {
        qCWarning(lcWard, "the ward's broker ended the connection: %s (reason 0x%02x)",
                  mosquitto_reason_string(rc), unsigned(rc));
        transport->connectionLost(wardConnectionFault(rc, !transport->m_config.user.isEmpty()));
        return;
    }
    transport->connectionLost(WardFault::unreachable);
}

void MosquittoTransport::onPublish(mosquitto *, void *self, int mid, int reasonCode,
                                   const mosquitto_property *)
{
    static_cast<MosquittoTransport *>(self)->handlePuback(mid, reasonCode);
}

void MosquittoTransport::handlePuback(int mid, int reasonCode)
{
    const auto sent = m_inFlight.find(mid);
    if (sent == m_inFlight.end())
        return; // QoS 0: handed to the socket, nothing comes back
    WardMessage message = std::move(sent->second);
    m_inFlight.erase(sent);
    if (!WardReason::isRefusal(reasonCode)) {
        // Taken: a topic refused before is allowed again.
        if (m_refusedTopics.erase(message.topic) > 0 && m_refusedTopics.empty()) {
            qCInfo(lcWard, "the ward's broker takes this client's messages again");
            m_refusalBackoff.reset();
            setRefusal(WardFault::none);
        }
        return;
    }
    ++m_refusals;
    m_refusedTopics.insert(message.topic);
    m_refused.push_back(std::move(message));
    setRefusal(wardPublishFault(reasonCode));
    if (m_held)
        return;
    // Hold everything (events must reach a station in their order) and offer it again later:
    // an ACL is changed by hand, not within milliseconds, and a loop of refusals would load the
    // broker for nothing.
    m_held = true;
    const std::chrono::milliseconds delay = m_refusalBackoff.next();
    qCWarning(lcWard,
              "the ward's broker refused a message on %s: %s (reason 0x%02x); %zu message(s) "
              "kept, offered again in %lld s",
              m_refused.back().topic.constData(), mosquitto_reason_string(reasonCode),
              unsigned(reasonCode), waiting(),
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::seconds>(delay).count()));
    m_resumeTimer = m_clock.startSingleShot(delay, [this] { resume(); });
}

void MosquittoTransport::resume()
{
    m_resumeTimer.reset();
    m_held = false;
    // Back in front of the outbox in their order; a state or presence refused is dropped when a
    // newer one of its topic waits already.
    while (!m_refused.empty()) {
        m_outbox.putBack(std::move(m_refused.back()));
        m_refused.pop_back();
    }
    if (m_phase != Phase::connected)
        return;
    for (const auto &[filter, qos] : m_subscriptions) {
        if (!m_refusedSubscriptions.contains(filter))
            continue;
        int mid = 0;
        if (mosquitto_subscribe(m_mosq, &mid, filter.constData(), qos) == MOSQ_ERR_SUCCESS)
            m_pendingSubscriptions[mid] = filter;
    }
    drain();
}

void MosquittoTransport::onSubscribe(mosquitto *, void *self, int mid, int count,
                                     const int *granted, const mosquitto_property *)
{
    static_cast<MosquittoTransport *>(self)->handleSuback(mid, count, granted);
}

void MosquittoTransport::handleSuback(int mid, int count, const int *granted)
{
    const auto pending = m_pendingSubscriptions.find(mid);
    if (pending == m_pendingSubscriptions.end())
        return;
    const QByteArray filter = pending->second;
    m_pendingSubscriptions.erase(pending);
    const int code = count > 0 && granted ? granted[0] : WardReason::unspecified;
    if (!WardReason::isRefusal(code)) {
        if (m_refusedSubscriptions.erase(filter) > 0 && m_refusedSubscriptions.empty()
            && m_refusal == WardFault::subscriptionRefused)
            setRefusal(m_refusedTopics.empty() ? WardFault::none : WardFault::publishRefused);
        return;
    }
    qCWarning(lcWard, "the ward's broker refused the subscription to %s: %s (reason 0x%02x)",
              filter.constData(), mosquitto_reason_string(code), unsigned(code));
    m_refusedSubscriptions.insert(filter);
    setRefusal(WardFault::subscriptionRefused);
    // Asked for again with the held messages: the same back-off, the same chance of a fix.
    if (!m_resumeTimer)
        m_resumeTimer = m_clock.startSingleShot(m_refusalBackoff.next(), [this] { resume(); });
}

void MosquittoTransport::onLog(mosquitto *, void *self, int level, const char *text)
{
    if (level != MOSQ_LOG_ERR && level != MOSQ_LOG_WARNING)
        return;
    auto *transport = static_cast<MosquittoTransport *>(self);
    const QString line = QString::fromUtf8(text);
    if (line.contains(QStringLiteral("OpenSSL"), Qt::CaseInsensitive)
        || line.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        transport->m_lastTlsError = line;
    qCDebug(lcWard, "libmosquitto: %s", text);
}

WardFault MosquittoTransport::faultOf(int rc, int errorNumber) const
{
    // The library reports a failed TLS read or handshake as MOSQ_ERR_TLS, as a protocol error,
    // as an errno of EPROTO, or (the broker closing at once after its alert) as a connection
    // lost before the CONNACK.
    const bool tlsFailure = rc == MOSQ_ERR_TLS
                            || (m_config.tls
                                && (rc == MOSQ_ERR_PROTOCOL
                                    || (rc == MOSQ_ERR_CONN_LOST && m_phase == Phase::connecting)
                                    || (rc == MOSQ_ERR_ERRNO && errorNumber == EPROTO)));
    if (tlsFailure)
        return faultFromTls();
    return WardFault::unreachable;
}

WardFault MosquittoTransport::faultFromTls() const
{
    const QString &error = m_lastTlsError;
    if (error.contains(QStringLiteral("verify failed"), Qt::CaseInsensitive))
        return WardFault::brokerNotTrusted;
    if (error.contains(QStringLiteral("alert"), Qt::CaseInsensitive))
        return WardFault::certificateRefused;
    if (error.contains(QStringLiteral("key"), Qt::CaseInsensitive)
        || error.contains(QStringLiteral("PEM"), Qt::CaseInsensitive)
        || error.contains(QStringLiteral("load"), Qt::CaseInsensitive))
        return WardFault::badLocalFiles;
    // With TLS 1.3 the broker checks the client's certificate after the client finished its side
    // of the handshake: a refusal arrives as an alert (or a closed socket) on the first read,
    // which the library reports as a TLS or protocol error before any CONNACK, without a text.
    if (m_phase == Phase::connecting)
        return WardFault::certificateRefused;
    return WardFault::unreachable;
}

void MosquittoTransport::connectionLost(WardFault fault)
{
    if (m_phase == Phase::stopped)
        return;
    const bool wasConnected = m_phase == Phase::connected;
    unwatchSocket();
    m_phase = Phase::waiting;
    if (fault != WardFault::none && fault != WardFault::unreachable && !m_lastTlsError.isEmpty())
        qCWarning(lcWard, "%s", qPrintable(m_lastTlsError));
    setFault(fault);
    if (wasConnected)
        emit statusChanged();
    scheduleRetry();
}

void MosquittoTransport::scheduleRetry()
{
    const std::chrono::milliseconds delay = m_backoff.next();
    m_retryTimer = m_clock.startSingleShot(delay, [this] { attempt(); });
}

void MosquittoTransport::watchSocket()
{
    const int socket = mosquitto_socket(m_mosq);
    if (socket < 0)
        return;
    m_watchedSocket = socket;
    m_reader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(m_reader.get(), &QSocketNotifier::activated, this, [this] { service(); });
    m_writer = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    m_writer->setEnabled(false);
    QObject::connect(m_writer.get(), &QSocketNotifier::activated, this, [this] { service(); });
}

void MosquittoTransport::unwatchSocket()
{
    // Called from inside a notifier's own signal as often as not: disable now, delete later.
    for (std::unique_ptr<QSocketNotifier> *notifier : {&m_reader, &m_writer}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    m_watchedSocket = -1;
}

void MosquittoTransport::updateWriteInterest()
{
    if (m_writer)
        m_writer->setEnabled(mosquitto_want_write(m_mosq));
}

void MosquittoTransport::stop(std::optional<WardMessage> last)
{
    if (m_phase == Phase::stopped || m_phase == Phase::idle) {
        m_phase = Phase::stopped;
        return;
    }
    if (last)
        m_outbox.push(std::move(*last));
    // Deliver what waits, bounded: a bed being switched off must not hang on a dead broker.
    if (m_phase == Phase::connected) {
        // A last offer of what was refused; refused again, it stays undelivered.
        resume();
        const std::chrono::nanoseconds deadline = m_clock.monotonicNow() + stopWait;
        while (m_phase == Phase::connected && !m_held
               && (!m_outbox.isEmpty() || !m_inFlight.empty())
               && m_clock.monotonicNow() < deadline) {
            drain();
            if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        if (waiting() > 0)
            qCWarning(lcWard, "leaving the ward's broker with %zu message(s) undelivered",
                      waiting());
        mosquitto_disconnect(m_mosq);
        mosquitto_loop(m_mosq, 0, 1);
    }
    m_phase = Phase::stopped;
    unwatchSocket();
    m_retryTimer.reset();
    m_resumeTimer.reset();
    m_housekeeping.reset();
    emit statusChanged();
}

void MosquittoTransport::setFault(WardFault fault)
{
    m_fault = fault;
    report();
}

void MosquittoTransport::setRefusal(WardFault refusal)
{
    m_refusal = refusal;
    report();
}

void MosquittoTransport::report()
{
    const WardFault shown = m_fault != WardFault::none ? m_fault : m_refusal;
    if (shown == m_reported)
        return;
    m_reported = shown;
    emit statusChanged();
}
