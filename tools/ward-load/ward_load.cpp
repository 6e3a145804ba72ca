/*
 * Turns command-line options into a set of simulated beds and publishes for them over MQTT, one
 * transport and one client identity per bed. parseWardLoadOptions checks the options,
 * wardLoadBedConfig derives each bed's settings from them, and WardLoad runs the beds. One shared
 * ticker drives the traffic: each tick compares a bed's own deadlines with the monotonic clock and
 * sends what is due, while the transports' signals track which beds are connected. Start must come
 * before any traffic, and the totals can still be read after stop because the beds live as long as
 * the WardLoad.
 */
#include "ward_load.h"

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "services/ward/mosquitto_transport.h"
#include "core/clock_and_timers.h"
#include "viewmodels/ward_texts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

// A made-up body on the mat, moving a little every second so that every map is news.
QList<int> bodyMap(int seed, qint64 second)
{
    // Columns 0 and 7 stay at zero, so the body lies in the middle six of eight columns, stored
    // row by row. Rows 4 and 5 carry the most load, and it falls off from the centre line: in row
    // 4, column 3 is 0.5 from the centre and starts at 2900 - 225 = 2675, while column 1 is 2.5
    // away and starts at 1775.
    QList<int> cells(MatReading::pressureCellCount, 0);
    for (int row = 0; row < 8; ++row) {
        for (int column = 1; column < 7; ++column) {
            const double centre = std::abs(column - 3.5);
            double load = row == 4 || row == 5 ? 2900 - centre * 450 : 900 - centre * 150 + row * 40;
            // Adds 0 to 440 in steps of 20. Since 13 and 23 share no factor, every loaded cell
            // changes from one second to the next, and a bed's pattern repeats after 23 maps. The
            // peak is 2675 + 440 = 3115, so the clamp to 4095 matters only if the figures above
            // are raised.
            load += double((seed * 37 + row * 11 + column * 7 + second * 13) % 23) * 20;
            cells[row * 8 + column] = std::clamp(int(load), 0, 4095);
        }
    }
    return cells;
}

// Gives the number only if the whole text is an integer from 1 to maximum. Text such as "5x", an
// empty value or one too large for an int makes toInt clear ok, and the caller then words the
// error.
std::optional<int> positiveNumber(const QString &text, int maximum)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

// Returns exactly one of three outcomes: help text, an error, or options. The options are filled
// in last, so a result that carries them has passed every check here, and main relies on that by
// testing help first and options second.
WardLoadParse parseWardLoadOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Made-up beds publishing to a ward's broker on this computer, each as its own client\n"
        "with its own certificate: `state` on change and every 10 s, `map` once a second and an\n"
        "event for every turn. Every bed says \"simulated\". For benchmarks and tests only: the\n"
        "broker must be on loopback (127.0.0.1, ::1 or localhost).\n\n"
        "Certificates: scripts/ward-certs.sh DIR bed1 bed2 ... makes DIR/ca.crt and one\n"
        "DIR/<bed>.crt and DIR/<bed>.key per bed; the shipped configuration lets each write its\n"
        "own topics only."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption broker(QStringLiteral("broker"),
                                    QStringLiteral("The broker: mqtts://127.0.0.1:PORT."),
                                    QStringLiteral("url"));
    const QCommandLineOption ward(QStringLiteral("ward-id"),
                                  QStringLiteral("The ward's ID (default ward1)."),
                                  QStringLiteral("id"), QStringLiteral("ward1"));
    const QCommandLineOption certs(QStringLiteral("certs"),
                                   QStringLiteral("Folder with ca.crt and each bed's .crt and .key."),
                                   QStringLiteral("dir"));
    const QCommandLineOption beds(QStringLiteral("beds"),
                                  QStringLiteral("Number of beds, 1 to %1 (default 10).")
                                      .arg(WardLoadOptions::maximumBeds),
                                  QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption prefix(QStringLiteral("prefix"),
                                    QStringLiteral("Bed IDs are PREFIX1 .. PREFIXn (default bed)."),
                                    QStringLiteral("prefix"), QStringLiteral("bed"));
    const QCommandLineOption turnEvery(
        QStringLiteral("turn-every"),
        QStringLiteral("Average seconds between two turns of a bed, 1 to 86400 (default 60)."),
        QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption seconds(
        QStringLiteral("seconds"),
        QStringLiteral("Stop after this many seconds (default: until Ctrl+C or SIGTERM)."),
        QStringLiteral("s"));
    parser.addOptions({help, broker, ward, certs, beds, prefix, turnEvery, seconds});

    WardLoadParse parse;
    // parse() reports a problem back, where process() would print and end the program itself; main
    // needs the error to choose its exit code.
    if (!parser.parse(arguments)) {
        parse.error = parser.errorText();
        return parse;
    }
    // Comes before the required options are checked, so that --help works alone.
    if (parser.isSet(help)) {
        parse.help = parser.helpText();
        return parse;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parse.error = QStringLiteral("unexpected argument '%1'")
                          .arg(parser.positionalArguments().constFirst());
        return parse;
    }
    WardLoadOptions options;
    if (!parser.isSet(broker) || !parser.isSet(certs)) {
        parse.error = QStringLiteral("--broker and --certs are required (see --help)");
        return parse;
    }
    const AppLocalizations english{QLocale(QLocale::English)};
    if (const auto problem = applyWardUrl(parser.value(broker), options.broker)) {
        parse.error = wardProblemText(*problem, english);
        return parse;
    }
    // Made-up beds must never reach a real ward's station: loopback only.
    if (!isLoopbackHost(options.broker.host)) {
        parse.error = QStringLiteral("'%1' is not on this computer: made-up beds go to a broker on "
                                     "127.0.0.1, ::1 or localhost only")
                          .arg(options.broker.host);
        return parse;
    }
    options.broker.wardId = parser.value(ward);
    if (!isValidWardId(options.broker.wardId)) {
        parse.error = wardProblemText({WardConfigError::badWardId, options.broker.wardId}, english);
        return parse;
    }
    options.certificateDir = parser.value(certs);
    if (!QFileInfo(options.certificateDir).isDir()) {
        parse.error = QStringLiteral("'%1' is not a folder").arg(options.certificateDir);
        return parse;
    }
    // Only the path is built here. Whether the file is usable is checked per bed, in
    // wardLoadBedConfig.
    options.broker.caFile = QDir(options.certificateDir).filePath(QStringLiteral("ca.crt"));
    const auto count = positiveNumber(parser.value(beds), WardLoadOptions::maximumBeds);
    if (!count) {
        parse.error = QStringLiteral("--beds: '%1' is not a number from 1 to %2")
                          .arg(parser.value(beds))
                          .arg(WardLoadOptions::maximumBeds);
        return parse;
    }
    options.beds = *count;
    // Testing the highest number covers the others: with 12 beds, "bed12" is tested, and "bed1" to
    // "bed11" are no longer and use the same kinds of characters.
    options.prefix = parser.value(prefix);
    // The longest ID must still be a valid one.
    if (!isValidWardId(options.prefix + QString::number(options.beds))) {
        parse.error = QStringLiteral("--prefix: '%1' does not make valid bed IDs (1 to 32 "
                                     "characters of A-Z, a-z, 0-9, _ and -)")
                          .arg(options.prefix);
        return parse;
    }
    const auto every = positiveNumber(parser.value(turnEvery), 86400);
    if (!every) {
        parse.error = QStringLiteral("--turn-every: '%1' is not a number of seconds from 1 to 86400")
                          .arg(parser.value(turnEvery));
        return parse;
    }
    options.turnEvery = std::chrono::seconds(*every);
    // Without --seconds the duration keeps its default; main sets its timer only for a duration
    // above zero. The upper limit is seven days, 7 * 86400 = 604800.
    if (parser.isSet(seconds)) {
        const auto run = positiveNumber(parser.value(seconds), 7 * 86400);
        if (!run) {
            parse.error = QStringLiteral("--seconds: '%1' is not a number of seconds from 1 to 604800")
                              .arg(parser.value(seconds));
            return parse;
        }
        options.duration = std::chrono::seconds(*run);
    }
    parse.options = options;
    return parse;
}

// Fills config for bed number index, counted from 1, and returns nothing on success or the text of
// the problem. config is overwritten either way, so after a problem it must not be used.
std::optional<QString> wardLoadBedConfig(const WardLoadOptions &options, int index,
                                         WardConfig &config)
{
    config = options.broker;
    config.bedId = options.prefix + QString::number(index);
    config.bedLabel = QStringLiteral("Load bed %1").arg(index);
    const QDir dir(options.certificateDir);
    config.certFile = dir.filePath(config.bedId + QStringLiteral(".crt"));
    config.keyFile = dir.filePath(config.bedId + QStringLiteral(".key"));
    // Without TLS no certificate files are needed, so the paths are dropped and the file checks
    // skipped. The ward ID and the bed IDs were already checked while parsing the options.
    if (!config.tls) {
        config.caFile.clear();
        config.certFile.clear();
        config.keyFile.clear();
        return std::nullopt;
    }
    if (const auto problem = validateWardConfig(config)) {
        const AppLocalizations english{QLocale(QLocale::English)};
        QString text = QStringLiteral("%1: %2").arg(config.bedId, wardProblemText(*problem, english));
        if (problem->error == WardConfigError::fileMissing)
            text += QStringLiteral(" (scripts/ward-certs.sh %1 %2 makes it)")
                        .arg(options.certificateDir, config.bedId);
        return text;
    }
    return std::nullopt;
}

// Everything one bed remembers between ticks. Beds are held by pointer so their addresses stay
// fixed while m_beds grows; the signal handlers capture those addresses. The next... deadlines are
// monotonic time, dueAt is wall time, and the two must not be compared. connected and fault hold
// the last values seen, so that a handler can tell a change from a repeated signal.
struct WardLoad::Bed
{
    WardConfig config;
    std::unique_ptr<MosquittoTransport> transport;
    int seed = 0;
    quint64 sequence = 0;
    // A made-up bed counts its events from 1 in a stream of its own, as a fresh bedside does.
    QString stream = newWardEventStream();
    nanoseconds nextMap{0};
    nanoseconds nextState{0};
    nanoseconds nextTurn{0};
    LastTurn lastTurn;
    Timestamp dueAt{};
    qint64 maps = 0;
    bool connected = false;
    WardFault fault = WardFault::none;
};

WardLoad::WardLoad(const WardLoadOptions &options, std::vector<WardConfig> beds,
                   ClockAndTimers &clock, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_clock(clock)
{
    const nanoseconds now = m_clock.monotonicNow();
    const Timestamp wall = m_clock.wallNow();
    // The fixed seed gives the same starting turn times and care histories on every run with the
    // same options.
    QRandomGenerator random(20261214);
    const auto count = int(beds.size());
    for (int i = 0; i < count; ++i) {
        auto bed = std::make_unique<Bed>();
        bed->config = std::move(beds[std::size_t(i)]);
        bed->transport = std::make_unique<MosquittoTransport>(
            bed->config,
            WardMessage{WardMessage::Kind::presence, bed->config.topic("presence"), "offline", 1,
                        true},
            m_clock);
        bed->seed = i;
        // Spread over the second and over the turn period, as beds switched on at random are.
        bed->nextMap = now + milliseconds(1000 * i / count);
        bed->nextState = now + milliseconds(10000 * i / count);
        bed->nextTurn = now + milliseconds(qint64(random.bounded(1.0) * 1000.0
                                                  * double(m_options.turnEvery.count())));
        // The last turn lies 0 to 99 minutes back and the next is due 120 minutes after it, so at
        // least about 20 minutes are left and every bed starts on schedule.
        bed->lastTurn.time = floor<seconds>(wall - minutes(random.bounded(100)));
        bed->lastTurn.source = LastTurn::Source::detected;
        bed->lastTurn.zone = CareZone::sacral;
        bed->dueAt = bed->lastTurn.time + minutes(120);
        Bed *raw = bed.get();
        connect(raw->transport.get(), &WardTransport::connected, this, [this, raw] {
            raw->transport->publish(WardMessage{WardMessage::Kind::presence,
                                                raw->config.topic("presence"), "online", 1, true});
            // Sent on each connection, also after a reconnect, so the ward need not wait for the
            // next periodic state.
            publishState(*raw, m_clock.wallNow());
        });
        connect(raw->transport.get(), &WardTransport::statusChanged, this, [this, raw] {
            const WardFault fault = raw->transport->fault();
            // A fault is told when it changes. An unreachable broker hits all beds alike, so it is
            // told once for the whole run; other faults are told per bed. The receiver may call
            // stop() from inside this signal, as main does, so stop() must not destroy the beds.
            if (fault != WardFault::none && fault != raw->fault
                && (fault != WardFault::unreachable || !m_toldUnreachable)) {
                m_toldUnreachable = m_toldUnreachable || fault == WardFault::unreachable;
                emit faulted(raw->config.bedId, fault);
            }
            raw->fault = fault;
            const bool connected = raw->transport->isConnected();
            // statusChanged may come without a change of connection; counting only real changes
            // keeps the number of connected beds right. allConnected is sent once, even if beds
            // drop out and return.
            if (connected == raw->connected)
                return;
            raw->connected = connected;
            m_counts.connected += connected ? 1 : -1;
            if (m_counts.connected == int(m_beds.size()) && !m_toldConnected) {
                m_toldConnected = true;
                emit allConnected();
            }
        });
        m_beds.push_back(std::move(bed));
    }
}

// Defined here because deleting a Bed needs its full type, which only this file has.
WardLoad::~WardLoad() = default;

void WardLoad::start()
{
    for (const auto &bed : m_beds)
        bed->transport->start();
    m_ticker = m_clock.startPeriodic(step, [this] { tick(); });
}

void WardLoad::stop()
{
    // The ticker ends first, so that no tick publishes for a bed after its offline message.
    m_ticker.reset();
    for (const auto &bed : m_beds)
        bed->transport->stop(WardMessage{WardMessage::Kind::presence,
                                         bed->config.topic("presence"), "offline", 1, true});
}

// The sent totals count every publish call; what was dropped is known to the transports, so it is
// summed from them on each call.
WardLoadCounts WardLoad::counts() const
{
    WardLoadCounts counts = m_counts;
    for (const auto &bed : m_beds) {
        counts.droppedMaps += bed->transport->droppedMaps();
        counts.droppedEvents += bed->transport->droppedEvents();
    }
    return counts;
}

void WardLoad::tick()
{
    const nanoseconds now = m_clock.monotonicNow();
    const Timestamp wall = m_clock.wallNow();
    for (const auto &owned : m_beds) {
        Bed &bed = *owned;
        if (!bed.connected)
            continue;
        // Turns come before the state check because turn() publishes the state itself and moves
        // nextState on, which saves a second state in the same tick. The spread is 0.5 to 1.5
        // times the average: 30 to 90 seconds for a period of 60.
        if (now >= bed.nextTurn) {
            turn(bed, wall);
            const double spread = 0.5 + QRandomGenerator::global()->bounded(1.0);
            bed.nextTurn = now + milliseconds(qint64(spread * 1000.0
                                                     * double(m_options.turnEvery.count())));
        }
        if (now >= bed.nextState)
            publishState(bed, wall);
        // A late tick sends one map and skips the missed ones: if a map was due at 5.3 s and the
        // tick comes at 7.5 s, one goes out and the next is due at 8.3 s. The same holds after a
        // lost connection, so there is no burst.
        if (now >= bed.nextMap) {
            const MatReading reading(bodyMap(bed.seed, bed.maps++), QList<double>(6, 35.8),
                                     QList<bool>(6, true), wall, true);
            bed.transport->publish(WardMessage{WardMessage::Kind::map, bed.config.topic("map"),
                                               wardMapPayload(reading), 0, false});
            ++m_counts.maps;
            // On the bed's own second, whatever the tick's lateness.
            while (bed.nextMap <= now)
                bed.nextMap += seconds(1);
        }
    }
}

// Builds the full state afresh from the bed and restarts its state period, whatever caused the
// call: a connection, a turn or the period running out.
void WardLoad::publishState(Bed &bed, Timestamp now)
{
    WardBedState state;
    state.bed = bed.config.bedId;
    state.label = bed.config.label();
    state.time = now;
    state.link = Esp32ConnectionStatus::connected;
    state.dataCurrent = true;
    state.lastReading = now;
    state.risk = RiskLevel(bed.seed % 3);
    state.action = QStringLiteral("rec_safe_title");
    state.simulated = true;
    state.care.simulated = true;
    state.care.unverified = false;
    state.care.interval = minutes(120);
    state.care.lastTurn = bed.lastTurn;
    // The cast cuts toward zero, so a bed becomes overdue one full second after dueAt. Exactly 15
    // minutes left still counts as on schedule.
    const auto left = duration_cast<seconds>(bed.dueAt - now);
    state.care.state = left < seconds(0)    ? CareState::overdue
                       : left < minutes(15) ? CareState::dueSoon
                                            : CareState::onSchedule;
    state.dueAt = bed.dueAt;
    state.eventStream = bed.stream;
    bed.transport->publish(WardMessage{WardMessage::Kind::state, bed.config.topic("state"),
                                       compactJson(wardStateObject(state)), 1, true});
    ++m_counts.states;
    bed.nextState = m_clock.monotonicNow() + statePeriod;
}

// Records a turn between the two zones, then sends the event and the state that shows it. lastTurn
// and dueAt must be set before publishState reads them. The sequence is raised before use, so the
// first event is number 1, and it runs on across reconnects within the same stream.
void WardLoad::turn(Bed &bed, Timestamp now)
{
    bed.lastTurn.time = floor<seconds>(now);
    bed.lastTurn.zone = bed.lastTurn.zone == CareZone::sacral ? CareZone::leftMiddle
                                                              : CareZone::sacral;
    bed.dueAt = bed.lastTurn.time + minutes(120);
    bed.transport->publish(WardMessage{
        WardMessage::Kind::event, bed.config.topic("events"),
        wardEventPayload(++bed.sequence, bed.stream, now, QStringLiteral("reposition_detected"),
                         QStringLiteral("zone=%1; simulated")
                             .arg(bed.lastTurn.zone == CareZone::sacral ? QStringLiteral("sacrum")
                                                                        : QStringLiteral("left_hip")),
                         bed.config.bedId),
        1, false});
    ++m_counts.events;
    publishState(bed, now);
}
