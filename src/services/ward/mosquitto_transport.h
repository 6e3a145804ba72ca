#pragma once

#include "services/ward/ward_backoff.h"
#include "services/ward/ward_config.h"
#include "services/ward/ward_transport.h"

#include <QString>

#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class ClockAndTimers;
class QSocketNotifier;
class TimerHandle;
struct mosquitto;
struct mqtt5__property;
typedef struct mqtt5__property mosquitto_property;

// The ward transport over libmosquitto, driven from this thread's event loop: its socket watched
// by QSocketNotifier, its keep-alive on a housekeeping timer, reconnection on the injected clock.
// Nothing blocks: a publish is handed to the library (which writes at once when it can) or waits
// in the bounded outbox. QoS 1 messages stay counted as in flight until the broker's PUBACK; the
// library keeps them across a reconnection of the same persistent session and sends them again.
//
// MQTT 5, so that the broker says why it refuses: the CONNACK's reason code names a refused
// identity or password, and a PUBACK of 0x80 or more a message it would not take (MQTT 3.1.1
// acknowledges a publish its ACL denies and drops it without a word). A refused message is kept:
// it and everything after it wait, in order, and are offered again after a back-off (2 s doubling
// to 30 s) or on the next connection, until the broker takes them; meanwhile the fault says so.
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
    // How long the broker keeps this client's session (its subscriptions and the QoS 1 messages
    // queued for it) after it left: a station closed over a long weekend finds its events waiting.
    // In MQTT 5 a session without an expiry interval ends when the connection does.
    static constexpr std::chrono::seconds sessionExpiry{7 * 24 * 3600};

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
    WardFault fault() const override { return m_reported; }
    quint64 droppedMaps() const override { return m_outbox.droppedMaps(); }
    quint64 droppedEvents() const override { return m_outbox.droppedEvents(); }
    std::size_t waiting() const { return m_outbox.size() + m_inFlight.size() + m_refused.size(); }
    // Connection attempts made since start().
    int attempts() const { return m_attempts; }
    // Whether the broker had kept this client's session at the last connection.
    bool sessionResumed() const { return m_sessionResumed; }
    // Messages the broker refused since start() (each time it refused one).
    quint64 refusals() const { return m_refusals; }

private:
    enum class Phase { idle, connecting, connected, waiting, stopped };

    static void onConnect(mosquitto *, void *self, int rc, int flags, const mosquitto_property *);
    static void onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *);
    static void onPublish(mosquitto *, void *self, int mid, int reasonCode,
                          const mosquitto_property *);
    static void onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted,
                            const mosquitto_property *);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    bool configure();
    bool keepSessionAfterDisconnect();
    void attempt();
    void service();
    void handleConnack(int rc, bool sessionPresent);
    void handlePuback(int mid, int reasonCode);
    void handleSuback(int mid, int count, const int *granted);
    void resume();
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
    void setRefusal(WardFault refusal);
    void report();

    WardConfig m_config;
    WardMessage m_will;
    ClockAndTimers &m_clock;
    mosquitto *m_mosq = nullptr;
    WardOutbox m_outbox;
    // QoS 1 messages the library holds until the broker acknowledges them, by message id.
    std::unordered_map<int, WardMessage> m_inFlight;
    // Messages the broker refused, in the order it refused them (its PUBACKs come in the order of
    // the publishes): they go back before the outbox when offered again.
    std::deque<WardMessage> m_refused;
    // Topics the broker refused lately; the refusal is over once it took one of each again.
    std::set<QByteArray> m_refusedTopics;
    // While held, nothing new is handed to the library: the broker refuses this client's messages.
    bool m_held = false;
    quint64 m_refusals = 0;
    // Topic filters and their QoS, asked for again on every connection.
    std::vector<std::pair<QByteArray, int>> m_subscriptions;
    // Subscriptions waiting for their SUBACK, by message id; refused ones are asked for again.
    std::unordered_map<int, QByteArray> m_pendingSubscriptions;
    std::set<QByteArray> m_refusedSubscriptions;
    Phase m_phase = Phase::idle;
    // The connection's fault, and a refusal while connected; fault() is the first that is set.
    WardFault m_fault = WardFault::none;
    WardFault m_refusal = WardFault::none;
    WardFault m_reported = WardFault::none;
    bool m_sessionResumed = false;
    WardBackoff m_backoff;
    WardBackoff m_refusalBackoff;
    bool m_configured = false;
    bool m_everAttempted = false;
    int m_attempts = 0;
    std::chrono::nanoseconds m_attemptStartedAt{0};
    QString m_lastTlsError;
    int m_watchedSocket = -1;
    std::unique_ptr<QSocketNotifier> m_reader;
    std::unique_ptr<QSocketNotifier> m_writer;
    std::unique_ptr<TimerHandle> m_retryTimer;
    std::unique_ptr<TimerHandle> m_resumeTimer;
    std::unique_ptr<TimerHandle> m_housekeeping;
};
