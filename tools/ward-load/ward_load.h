#pragma once

#include "services/ward/ward_config.h"
#include "services/ward/ward_messages.h"
#include "services/ward/ward_transport.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class ClockAndTimers;
class MosquittoTransport;
class TimerHandle;

// What a load run is asked to do.
struct WardLoadOptions
{
    static constexpr int maximumBeds = 1000;

    WardConfig broker;        // host, port and TLS; ward ID; the CA
    QString certificateDir;   // DIR/<bed>.crt and DIR/<bed>.key for every bed
    QString prefix = QStringLiteral("bed");
    int beds = 10;
    // On average, seconds between two turns of one bed (each a new `state` and an event).
    std::chrono::seconds turnEvery{60};
    // 0: until stopped.
    std::chrono::seconds duration{0};
};

// The options from the command line, or the message that says what is wrong with them.
struct WardLoadParse
{
    std::optional<WardLoadOptions> options;
    QString error; // empty with options, or with --help (then `help` holds the text)
    QString help;
};
WardLoadParse parseWardLoadOptions(const QStringList &arguments);

// The configuration of bed `index` (1-based): its ID, label and identity files. A problem (a
// missing file, a key others can read) is returned in words.
std::optional<QString> wardLoadBedConfig(const WardLoadOptions &options, int index,
                                         WardConfig &config);

// What a run handed to the broker, for the summary line a benchmark reads.
struct WardLoadCounts
{
    quint64 states = 0;
    quint64 maps = 0;
    quint64 events = 0;
    quint64 droppedMaps = 0;
    quint64 droppedEvents = 0;
    int connected = 0;
};

// N made-up beds on one event loop, each a client of its own (its own certificate, session and
// will), as a ward of bedsides looks to the broker and the station: `state` (retained, QoS 1) on
// every change and at least every 10 s, `presence`, `map` (QoS 0) once a second, and an `events`
// message (QoS 1, numbered) for every turn. Beds are spread over the second, as real beds are,
// and every one says "simulated": none can be taken for a patient.
class WardLoad final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardLoad)

public:
    static constexpr std::chrono::milliseconds step{20};
    static constexpr std::chrono::seconds statePeriod{10};

    WardLoad(const WardLoadOptions &options, std::vector<WardConfig> beds, ClockAndTimers &clock,
             QObject *parent = nullptr);
    ~WardLoad() override;

    void start();
    // Each bed leaves as a bedside does: what waits delivered, then `offline` on purpose.
    void stop();
    WardLoadCounts counts() const;

signals:
    // Every bed is connected (once per run).
    void allConnected();
    // A bed's link failed: the broker refused it, or cannot be reached (said once per run).
    void faulted(const QString &bed, WardFault fault);

private:
    struct Bed;
    void tick();
    void publishState(Bed &bed, Timestamp now);
    void turn(Bed &bed, Timestamp now);

    WardLoadOptions m_options;
    ClockAndTimers &m_clock;
    std::vector<std::unique_ptr<Bed>> m_beds;
    std::unique_ptr<TimerHandle> m_ticker;
    WardLoadCounts m_counts;
    bool m_toldConnected = false;
    bool m_toldUnreachable = false;
};
