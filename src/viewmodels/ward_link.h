#pragma once

#include "models/mat_reading.h"
#include "services/ward/ward_config.h"
#include "services/ward/ward_messages.h"
#include "services/ward/ward_transport.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class CareController;
class ClockAndTimers;
class DashboardController;
class TimerHandle;

// The bedside's half of the ward: reads the dashboard's and the care model's state through their
// public interfaces and publishes it under varnelo/v1/<ward>/<bed>/: the retained `state` on
// every change (looked for every checkPeriod, and at once after a care event) and at least every
// statePeriod, `presence` online when connected, the `map` at
// most once per mapPeriod while readings arrive, and the recorded care `events` with a per-bed
// sequence number that survives restarts (kept in `sequenceFile` with the id of its stream; a
// counter that starts again from 1 gets a new stream id). Decision support: it sends what the
// bedside shows, never more certainty than that.
class WardLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardLink)

public:
    static constexpr std::chrono::seconds statePeriod{10};
    static constexpr std::chrono::seconds mapPeriod{1};
    static constexpr std::chrono::seconds checkPeriod{1};

    // The transport must outlive the link. `sequenceFile` empty: sequence numbers start at 1.
    WardLink(WardConfig config, DashboardController &controller, CareController &care,
             WardTransport &transport, std::shared_ptr<ClockAndTimers> clock,
             QString sequenceFile = {}, QObject *parent = nullptr);
    ~WardLink() override;

    // Starts the transport (connecting in the background).
    void start();
    // Publishes `offline` on purpose and leaves the broker; nothing is published afterwards.
    void stop();

    void setReplaying(bool replaying);
    // A recorded event; the care-related ones go out as `events`.
    void recordedEvent(Timestamp time, const QString &kind, const QString &details);

    // The state as it would be published now.
    WardBedState currentState() const;
    quint64 lastSequence() const { return m_sequence; }
    const QString &eventStream() const { return m_stream; }
    const WardConfig &config() const { return m_config; }
    bool isConnected() const { return m_transport.isConnected(); }
    WardFault fault() const { return m_transport.fault(); }

    // Kinds of recorded events that the ward receives.
    static bool isWardEventKind(const QString &kind);
    // The offline `presence`, as the will and as the last word.
    static WardMessage offlineMessage(const WardConfig &config);

signals:
    // Connected, lost, or a fault: the header's indicator follows this.
    void statusChanged();
    // A station acknowledged this bed's alert `level` (ack topic): for the care log only.
    void stationAcknowledged(CareState level, const QString &station);

private:
    void messageReceived(const QByteArray &topic, const QByteArray &payload, bool retained);
    void readingPublished(const MatReading &reading);
    void check();
    void refreshAdvice();
    void publishState();
    void transportConnected();
    void persistSequence();

    WardConfig m_config;
    DashboardController &m_controller;
    CareController &m_care;
    WardTransport &m_transport;
    std::shared_ptr<ClockAndTimers> m_clock;
    QString m_sequenceFile;
    // Built once: the map goes out every second.
    const QByteArray m_mapTopic;
    quint64 m_sequence = 0;
    QString m_stream;
    bool m_replaying = false;
    bool m_stopped = false;
    std::optional<MatReading> m_latest;
    bool m_adviceStale = false;
    std::optional<RiskLevel> m_risk;
    std::optional<QString> m_action;
    std::optional<WardStateSignature> m_lastSignature;
    std::optional<Timestamp> m_dueAt;
    std::chrono::nanoseconds m_lastStateAt{0};
    std::optional<std::chrono::nanoseconds> m_lastMapAt;
    std::unique_ptr<TimerHandle> m_checker;
};
