#pragma once

#include "services/ward/ward_outbox.h"
#include "services/ward/ward_reports.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class ClockAndTimers;
class TimerHandle;

// The station's figures. Every one is a default a ward may change; the station is decision
// support: it shows what the beds report, and says when it cannot know.
struct WardStationSettings
{
    // A bed whose state is older than this without `offline` is shown as "no news since ...".
    std::chrono::seconds noNewsAfter{30};
    // A severely overdue bed nobody acknowledged for this long is escalated.
    std::chrono::minutes escalateAfter{15};
    // While a bed is escalated the sound repeats this often.
    std::chrono::seconds soundRepeat{60};
    // A bed whose clock is further than this from the station's is flagged.
    std::chrono::seconds skewLimit{120};
    // Two labels for one bed ID within this time: two beds use the same ID.
    std::chrono::seconds labelConflictWindow{120};
    bool sound = true;
    // Care log lines kept per bed.
    std::size_t logLimit = 500;
};

// What the broker refuses a connected station: its acknowledgements (it may not write `ack`), or
// its subscription to the ward (it sees nothing); or why the station cannot connect at all: the
// broker not trusted, the station's certificate, identity or password refused, its own files
// unusable, or a broker that answers unexpectedly.
enum class StationBrokerRefusal {
    none,
    acknowledgements,
    subscription,
    brokerNotTrusted,
    certificate,
    identity,
    password,
    localFiles,
    protocol,
};

// The station's own words for a refusal (a catalog key); empty for none.
QString stationRefusalKey(StationBrokerRefusal refusal);

// The tile order, most urgent first.
enum class StationGroup { severelyOverdue, overdue, offline, dueSoon, onSchedule, paused };
inline constexpr int stationGroupCount = 6;

// What the station knows of a bed's data, on the bed's side (the broker's state is apart).
enum class StationDataState {
    live,    // the state is fresh and the bed reads its mat
    waiting, // the bed is known (presence) but no state has arrived yet
    noData,  // the bed reports no current data from its mat
    noNews,  // no state for longer than noNewsAfter, and no `offline`
    offline, // the bed said `offline`, or the broker did for it
};

// One line of a bed's care log at the station.
struct StationLogEntry
{
    QDateTime time; // the bed's clock for its events, the station's for acknowledgements
    QString kind;
    QString details;
    // An acknowledgement made at a station (this one or another), not an event of the bed.
    bool acknowledgement = false;
    QString station;
    WardAlertLevel level = WardAlertLevel::overdue;
};

// A bed as the station shows it now: a value made on demand from what was received.
struct StationBedView
{
    QString id;
    QString label;
    StationGroup group = StationGroup::offline;
    std::optional<WardStateReport> state; // the last good one
    // Time left on the bed's countdown now (negative once overdue); none while paused or unknown.
    std::optional<std::chrono::seconds> remaining;
    StationDataState data = StationDataState::waiting;
    // When the data state began, on the bed's clock (as the bed sent it).
    std::optional<QDateTime> dataSince;
    // Age of the last state, measured by the station.
    std::chrono::seconds age{0};
    // The broker is gone: nothing here is current.
    bool stale = false;
    std::optional<WardMapReport> map;
    // More than one label lately for this ID: two beds use it.
    QStringList conflictingLabels;
    std::optional<std::chrono::seconds> skew;
    bool skewed = false;
    std::optional<WardAlertLevel> alert;
    bool acknowledged = false;
    bool escalated = false;
};

struct StationAlertNotice
{
    QString bed;
    QString label;
    WardAlertLevel level = WardAlertLevel::overdue;
};

struct StationIgnoredCounts
{
    quint64 malformed = 0;
    quint64 oversized = 0;
    quint64 unknownSchema = 0;
    quint64 total() const { return malformed + oversized + unknownSchema; }
};

// The events a bed sent under a stream the station hears of for the first time, before the first
// one it received (`firstSeq`), that the station should have received: `previous` is the newest
// stream known of that bed (its id and highest number), none when it is the bed's first.
quint64 eventsLostBeforeStream(const std::optional<std::pair<QString, quint64>> &previous,
                               const QString &stream, quint64 firstSeq);

// Every bed of a ward as one station sees it, fed with the messages of varnelo/v1/<ward>/+/#:
// the last good state, map and presence of each bed, its care log from `events`, ages and clock
// skew measured on the station's clock, the alerts (overdue, severely overdue, offline) with
// their acknowledgement per bed and level, and escalation of a severely overdue bed nobody
// acknowledged. A bad message is ignored and counted; the bed keeps its last good state.
class WardStation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardStation)

public:
    static constexpr std::chrono::seconds tickPeriod{1};
    static constexpr std::chrono::seconds connectionGrace{5};
    static constexpr std::chrono::seconds soundBurstGap{2};
    // Events streams remembered per bed: a bed's counter restarts rarely (a lost sequence file, a
    // new installation); an event of a stream older than these is taken as new.
    static constexpr std::size_t streamsPerBed = 8;

    WardStation(QString wardId, QString stationId, std::shared_ptr<ClockAndTimers> clock,
                WardStationSettings settings = {}, QObject *parent = nullptr);
    ~WardStation() override;

    // Starts the once-a-second re-evaluation (ages, "no news", escalation, the sound's repeat).
    void start();

    void receive(const QByteArray &topic, const QByteArray &payload, bool retained);
    void setBrokerConnected(bool connected);
    void setBrokerRefusal(StationBrokerRefusal refusal);
    void setSoundEnabled(bool enabled);

    // Acknowledges the bed's current alert level here and publishes it (acknowledgementReady).
    // False when the bed has no unacknowledged alert.
    bool acknowledge(const QString &bed);

    // Every bed, most urgent first.
    QList<StationBedView> beds() const;
    std::optional<StationBedView> bed(const QString &id) const;
    // The bed's care log, newest first.
    QList<StationLogEntry> log(const QString &id) const;
    // Beds per group, in StationGroup order.
    std::array<int, stationGroupCount> counts() const;
    QList<StationBedView> escalatedBeds() const;
    StationIgnoredCounts ignored() const { return m_ignored; }
    quint64 lostEvents() const { return m_lostEvents; }

    bool isBrokerConnected() const { return m_brokerConnected; }
    StationBrokerRefusal brokerRefusal() const { return m_brokerRefusal; }
    // When the broker was lost (the station's clock); none while connected or never connected.
    std::optional<Timestamp> brokerLostSince() const { return m_brokerLostSince; }
    const QString &wardId() const { return m_wardId; }
    const QString &stationId() const { return m_stationId; }
    const WardStationSettings &settings() const { return m_settings; }
    Timestamp now() const;

signals:
    void changed();
    // One bed's messages or acknowledgement changed it (emitted just before changed()); a
    // changed() without it concerns the whole ward (the once-a-second pass, the broker).
    void bedChanged(const QString &bed);
    // Beds that entered an alert level not acknowledged (several at once after a start).
    void alertsRaised(const QList<StationAlertNotice> &notices);
    void soundRequested();
    // An acknowledgement to publish (QoS 1, not retained).
    void acknowledgementReady(const WardMessage &message);

private:
    struct Bed
    {
        QString id;
        QString label;
        std::optional<WardStateReport> state;
        std::chrono::nanoseconds stateReceivedAt{0};
        std::chrono::nanoseconds ageAtReceipt{0};
        std::optional<WardMapReport> map;
        std::optional<bool> online;
        std::optional<QDateTime> offlineSince;
        std::optional<std::chrono::milliseconds> skew;
        QHash<QString, std::chrono::nanoseconds> labelsSeen;
        // The highest sequence number seen per events stream, the newest stream last.
        std::deque<std::pair<QString, quint64>> streams;
        std::deque<StationLogEntry> log;
        std::optional<WardAlertLevel> alert;
        QList<WardAlertLevel> acknowledged;
        std::optional<std::chrono::nanoseconds> severeSince;
        bool escalated = false;
    };

    Bed &bedNamed(const QString &id);
    void ignore(WardInputProblem problem);
    void receiveState(Bed &bed, const WardStateReport &state, bool retained);
    void receivePresence(Bed &bed, bool online, bool retained);
    void receiveEvent(Bed &bed, const WardEventReport &event);
    void receiveAck(Bed &bed, const WardAckReport &ack);
    void appendLog(Bed &bed, StationLogEntry entry);
    StationBedView view(const Bed &bed) const;
    // Alerts, acknowledgements, escalation and the sound, after anything changed: of one bed after
    // its message, of every bed on a tick or a change of the broker.
    void evaluate(Bed *only = nullptr);
    QDateTime bedClockNow(const Bed &bed) const;

    QString m_wardId;
    QString m_stationId;
    std::shared_ptr<ClockAndTimers> m_clock;
    WardStationSettings m_settings;
    std::unique_ptr<TimerHandle> m_ticker;
    std::deque<Bed> m_beds;
    QHash<QString, std::size_t> m_index;
    StationIgnoredCounts m_ignored;
    quint64 m_lostEvents = 0;
    bool m_brokerConnected = false;
    StationBrokerRefusal m_brokerRefusal = StationBrokerRefusal::none;
    std::optional<Timestamp> m_brokerLostSince;
    std::chrono::nanoseconds m_connectedAt{0};
    std::optional<std::chrono::nanoseconds> m_lastSoundAt;
};
