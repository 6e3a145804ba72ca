#pragma once

#include "services/ward/ward_backoff.h"
#include "services/ward/ward_config.h"
#include "services/ward/ward_transport.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ClockAndTimers;
class QSocketNotifier;
class TimerHandle;
struct mosquitto;

// The ward transport over libmosquitto, driven from this thread's event loop: its socket watched
// by QSocketNotifier, its keep-alive on a housekeeping timer, reconnection on the injected clock.
// Nothing blocks: a publish is handed to the library (which writes at once when it can) or waits
// in the bounded outbox. QoS 1 messages stay counted as in flight until the broker's PUBACK; the
// library keeps them across a reconnection of the same persistent session and sends them again.
class MosquittoTransport final : public WardTransport
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MosquittoTransport)

public:
    static constexpr int keepAliveSeconds = 10;
    // Handed to the library at once at most; the rest waits in the outbox.
    static constexpr int maxInFlight = 20;
    static constexpr std::chrono::milliseconds housekeepingPeriod{500};
    static constexpr std::chrono::milliseconds stopWait{2000};
    // A connection (TCP, TLS and CONNACK) not made by then is given up and retried.
    static constexpr std::chrono::seconds connectTimeout{10};

    // `will`: what the broker publishes when this bed vanishes without leaving; none when its
    // topic is empty (a station).
    MosquittoTransport(WardConfig config, WardMessage will, ClockAndTimers &clock,
                       WardOutbox::Limits limits = {}, QObject *parent = nullptr);
    ~MosquittoTransport() override;

    void start() override;
    void publish(WardMessage message) override;
    void subscribe(const QByteArray &filter, int qos) override;
    void stop(std::optional<WardMessage> last) override;

    bool isConnected() const override { return m_phase == Phase::connected; }
    WardFault fault() const override { return m_fault; }
    quint64 droppedMaps() const override { return m_outbox.droppedMaps(); }
    quint64 droppedEvents() const override { return m_outbox.droppedEvents(); }
    std::size_t waiting() const { return m_outbox.size() + m_inFlight.size(); }
    // Connection attempts made since start().
    int attempts() const { return m_attempts; }

private:
    enum class Phase { idle, connecting, connected, waiting, stopped };

    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onPublish(mosquitto *, void *self, int mid);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    bool configure();
    void attempt();
    void service();
    void handleConnack(int rc);
    void connectionLost(WardFault fault);
    void scheduleRetry();
    void watchSocket();
    void unwatchSocket();
    void updateWriteInterest();
    void drain();
    void subscribeAll();
    WardFault faultOf(int rc, int errorNumber) const;
    WardFault faultFromTls() const;
    void setFault(WardFault fault);

    WardConfig m_config;
    WardMessage m_will;
    ClockAndTimers &m_clock;
    mosquitto *m_mosq = nullptr;
    WardOutbox m_outbox;
    // QoS 1 messages the library holds until the broker acknowledges them, by message id.
    std::unordered_map<int, WardMessage> m_inFlight;
    // Topic filters and their QoS, asked for again on every connection.
    std::vector<std::pair<QByteArray, int>> m_subscriptions;
    Phase m_phase = Phase::idle;
    WardFault m_fault = WardFault::none;
    WardBackoff m_backoff;
    bool m_configured = false;
    bool m_everAttempted = false;
    int m_attempts = 0;
    std::chrono::nanoseconds m_attemptStartedAt{0};
    QString m_lastTlsError;
    int m_watchedSocket = -1;
    std::unique_ptr<QSocketNotifier> m_reader;
    std::unique_ptr<QSocketNotifier> m_writer;
    std::unique_ptr<TimerHandle> m_retryTimer;
    std::unique_ptr<TimerHandle> m_housekeeping;
};
