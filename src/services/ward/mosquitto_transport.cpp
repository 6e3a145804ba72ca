#include "services/ward/mosquitto_transport.h"

#include "services/ward/ward_log.h"
#include "core/clock_and_timers.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <mosquitto.h>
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
        mosquitto_connect_callback_set(m_mosq, &MosquittoTransport::onConnect);
        mosquitto_disconnect_callback_set(m_mosq, &MosquittoTransport::onDisconnect);
        mosquitto_publish_callback_set(m_mosq, &MosquittoTransport::onPublish);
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
    // A station has no will: it may write nothing but acknowledgements.
    if (m_will.topic.isEmpty())
        return true;
    return mosquitto_will_set(m_mosq, m_will.topic.constData(), int(m_will.payload.size()),
                              m_will.payload.constData(), m_will.qos, m_will.retain)
           == MOSQ_ERR_SUCCESS;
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
        mosquitto_subscribe(m_mosq, nullptr, filter.constData(), qos);
        updateWriteInterest();
    }
}

void MosquittoTransport::subscribeAll()
{
    // A persistent session keeps the subscriptions on the broker, but a broker that lost its
    // store (or a first connection) does not: asking again is harmless and sends the retained
    // messages anew, which is how a (re)started station learns every bed's last state.
    for (const auto &[filter, qos] : m_subscriptions)
        mosquitto_subscribe(m_mosq, nullptr, filter.constData(), qos);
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
    if (m_phase != Phase::connected)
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

void MosquittoTransport::onConnect(mosquitto *, void *self, int rc)
{
    static_cast<MosquittoTransport *>(self)->handleConnack(rc);
}

void MosquittoTransport::handleConnack(int rc)
{
    if (rc != 0) {
        // 4: bad user name or password; 5: not authorized. Mosquitto answers a wrong password
        // with 5 as well, so for a bed that signs in with a password either one means the user
        // name or password. Retried with back-off: an administrator may fix the broker's side
        // while the bed keeps running.
        qCWarning(lcWard, "the ward's broker refused this bed: %s", mosquitto_connack_string(rc));
        mosquitto_disconnect(m_mosq);
        const bool signsInWithPassword = !m_config.user.isEmpty();
        connectionLost(rc == 4 || (rc == 5 && signsInWithPassword) ? WardFault::wrongPassword
                       : rc == 5                                    ? WardFault::identityRefused
                                                                    : WardFault::protocol);
        return;
    }
    qCInfo(lcWard, "connected to the ward's broker at %s as %s/%s", qPrintable(m_config.url()),
           qPrintable(m_config.wardId), qPrintable(m_config.bedId));
    m_phase = Phase::connected;
    m_backoff.reset();
    setFault(WardFault::none);
    subscribeAll();
    emit connected();
    emit statusChanged();
    drain();
}

void MosquittoTransport::onDisconnect(mosquitto *, void *self, int rc)
{
    auto *transport = static_cast<MosquittoTransport *>(self);
    // rc 0 is our own disconnect; anything else is a lost link, handled after the loop returns
    // (or here, when the library noticed it inside a call of ours).
    if (rc != 0 && transport->m_phase == Phase::connected)
        transport->connectionLost(WardFault::unreachable);
}

void MosquittoTransport::onPublish(mosquitto *, void *self, int mid)
{
    static_cast<MosquittoTransport *>(self)->m_inFlight.erase(mid);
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
        const std::chrono::nanoseconds deadline = m_clock.monotonicNow() + stopWait;
        while (m_phase == Phase::connected && (!m_outbox.isEmpty() || !m_inFlight.empty())
               && m_clock.monotonicNow() < deadline) {
            drain();
            if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        if (!m_outbox.isEmpty() || !m_inFlight.empty())
            qCWarning(lcWard, "leaving the ward's broker with %zu message(s) undelivered",
                      m_outbox.size() + m_inFlight.size());
        mosquitto_disconnect(m_mosq);
        mosquitto_loop(m_mosq, 0, 1);
    }
    m_phase = Phase::stopped;
    unwatchSocket();
    m_retryTimer.reset();
    m_housekeeping.reset();
    emit statusChanged();
}

void MosquittoTransport::setFault(WardFault fault)
{
    if (m_fault == fault)
        return;
    m_fault = fault;
    emit statusChanged();
}
