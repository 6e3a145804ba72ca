// What the ward link costs the bedside per reading, against decoding the reading's frame: at 5
// readings a second, the reading kept for the next check and the map once a second; and, once a
// second, the check (the advice, the state built, compared and published on change); and the two
// together, one second of the bedside. The transport
// only counts what it is handed (the network cost of a map a second is libmosquitto's TLS write,
// measured by the whole-program run in docs/performance.md). Goal: at most 0.2 times the decode.
//
// `ward_bench --station-run URL DIR SECONDS WARMUP` is the station's half of the whole-program
// run (scripts/ward-station-load.sh): the station, its link and its window (offscreen, tall
// enough that every tile is on screen and repainted), as station1 of ward1 with DIR's
// certificates, measured over SECONDS after WARMUP.
#include "app/termination_signals.h"
#include "core/clock_and_timers.h"
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"
#include "services/ward/mosquitto_transport.h"
#include "support/harness.h"
#include "support/stepped_clock.h"
#include "support/typical_frame.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/synthetic_ward.h"
#include "viewmodels/ward_link.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_link.h"
#include "viewmodels/ward_station_texts.h"
#include "views/station/station_grid_layout.h"
#include "views/station/station_tile.h"
#include "views/station/station_window.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <vector>

namespace {

using bench::origin;
using bench::SteppedClock;
using bench::typicalFrame;

class CountingTransport final : public WardTransport
{
public:
    void start() override {}
    void publish(WardMessage message) override
    {
        ++published;
        bytes += message.payload.size();
    }
    void subscribe(const QByteArray &, int) override {}
    void stop(std::optional<WardMessage>) override {}
    bool isConnected() const override { return true; }
    WardFault fault() const override { return WardFault::none; }
    quint64 droppedMaps() const override { return 0; }
    quint64 droppedEvents() const override { return 0; }
    qint64 published = 0;
    qint64 bytes = 0;
};

void BM_DecodeFrame(benchmark::State &state)
{
    const QByteArray bytes = typicalFrame();
    const AppLocalizations localizations(QLocale(QLocale::English));
    for (auto _ : state) {
        const FrameDecodeResult result = decodeBinaryMessage(bytes, localizations);
        MatReading reading = MatReading::fromJson(result.object(), origin);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_DecodeFrame);

// One bedside publishing to a counting transport, on a clock the benchmark moves: what both
// bedside benchmarks measure against.
struct BenchBed
{
    static WardConfig config()
    {
        WardConfig ward;
        ward.host = QStringLiteral("127.0.0.1");
        ward.wardId = QStringLiteral("ward1");
        ward.bedId = QStringLiteral("bed1");
        return ward;
    }
    static DashboardControllerSeams seams(std::shared_ptr<SteppedClock> clock)
    {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        seams.clock = std::move(clock);
        return seams;
    }

    BenchBed() { link.start(); }
    ~BenchBed() { controller.dispose(); }

    const AppLocalizations localizations{QLocale(QLocale::English)};
    const MatReading reading = MatReading::fromJson(
        decodeBinaryMessage(typicalFrame(), localizations).object(), origin);
    std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
    DashboardController controller{QLocale(QLocale::English), seams(clock)};
    CareController care{clock, RepositionSettings{}, PatientPostureMode::supine};
    CountingTransport transport;
    WardLink link{config(), controller, care, transport, clock};
};

void BM_WardPerReading(benchmark::State &state)
{
    BenchBed bed;
    SteppedClock *clock = bed.clock.get();
    DashboardController &controller = bed.controller;
    const MatReading &reading = bed.reading;
    const CountingTransport &transport = bed.transport;
    for (auto _ : state) {
        clock->now += std::chrono::milliseconds(200); // 5 readings a second
        emit controller.readingPublished(reading);
    }
    state.counters["messages/reading"]
        = benchmark::Counter(double(transport.published) / double(state.iterations()));
    state.counters["bytes/reading"]
        = benchmark::Counter(double(transport.bytes) / double(state.iterations()));
}
BENCHMARK(BM_WardPerReading);

// One second of the bedside at 5 readings a second: five readings (one of them carrying the map)
// and the once-a-second check (the advice for the newest reading, the state built and compared,
// and published when it changed). items_per_second counts readings: the combined cost per reading
// is its inverse.
void BM_WardOneSecond(benchmark::State &state)
{
    BenchBed bed;
    SteppedClock *clock = bed.clock.get();
    DashboardController &controller = bed.controller;
    const MatReading &reading = bed.reading;
    const CountingTransport &transport = bed.transport;
    const ClockAndTimers::Callback check = clock->periodic.back();
    constexpr int readingsPerSecond = 5;
    for (auto _ : state) {
        for (int i = 0; i < readingsPerSecond; ++i) {
            clock->now += std::chrono::milliseconds(1000 / readingsPerSecond);
            emit controller.readingPublished(reading);
        }
        check();
    }
    state.SetItemsProcessed(state.iterations() * readingsPerSecond);
    state.counters["messages/s"]
        = benchmark::Counter(double(transport.published) / double(state.iterations()));
}
BENCHMARK(BM_WardOneSecond);

// The station with a ward of 200 beds: what one bed's `state` costs it (decoded, checked, the
// bed's alerts looked at), against decoding one device frame (goal: at most 1x).
void BM_StationStateUpdate(benchmark::State &state)
{
    auto clock = std::make_shared<SteppedClock>();
    WardStation station(QStringLiteral("ward1"), QStringLiteral("station1"), clock);
    station.setBrokerConnected(true);
    SyntheticWard ward(station, clock, SyntheticWard::maximumBeds);
    ward.publish(true);
    // The states the beds would send next, made once.
    std::vector<std::pair<QByteArray, QByteArray>> messages;
    {
        for (const StationBedView &bed : station.beds()) {
            WardBedState next;
            next.bed = bed.id;
            next.label = bed.label;
            next.time = clock->wallNow();
            next.link = Esp32ConnectionStatus::connected;
            next.dataCurrent = true;
            next.lastReading = next.time;
            next.care.state = CareState::onSchedule;
            next.care.unverified = false;
            next.dueAt = next.time + std::chrono::minutes(90);
            messages.emplace_back(QStringLiteral("varnelo/v1/ward1/%1/state").arg(bed.id).toLatin1(),
                                  compactJson(wardStateObject(next)));
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto &[topic, payload] = messages[i++ % messages.size()];
        station.receive(topic, payload, false);
    }
    state.counters["bytes/state"] = benchmark::Counter(double(messages.front().second.size()));
}
BENCHMARK(BM_StationStateUpdate);

// One bed's `map` (once a second per bed while readings arrive).
void BM_StationMapUpdate(benchmark::State &state)
{
    auto clock = std::make_shared<SteppedClock>();
    WardStation station(QStringLiteral("ward1"), QStringLiteral("station1"), clock);
    station.setBrokerConnected(true);
    SyntheticWard ward(station, clock, SyntheticWard::maximumBeds);
    ward.publish(true);
    const AppLocalizations localizations(QLocale(QLocale::English));
    const MatReading reading = MatReading::fromJson(
        decodeBinaryMessage(typicalFrame(), localizations).object(), origin);
    const QByteArray payload = wardMapPayload(reading);
    std::size_t i = 0;
    for (auto _ : state) {
        const QByteArray topic
            = QByteArrayLiteral("varnelo/v1/ward1/bed") + QByteArray::number(int(i++ % 200 + 1))
              + "/map";
        station.receive(topic, payload, false);
    }
}
BENCHMARK(BM_StationMapUpdate);

// The once-a-second pass of a 200-bed station: ages, alerts and escalation for every bed, the
// tiles in order, and their texts (what the window repaints).
void BM_StationSecondPass200(benchmark::State &state)
{
    auto clock = std::make_shared<SteppedClock>();
    WardStation station(QStringLiteral("ward1"), QStringLiteral("station1"), clock);
    station.setBrokerConnected(true);
    station.start();
    SyntheticWard ward(station, clock, SyntheticWard::maximumBeds);
    ward.publish(true);
    const ClockAndTimers::Callback tick = clock->periodic.front();
    const AppLocalizations l10n(QLocale(QLocale::English));
    for (auto _ : state) {
        clock->now += std::chrono::seconds(1);
        tick();
        int length = 0;
        for (const StationBedView &bed : station.beds())
            length += int(stationTileTexts(bed, l10n).countdown.size());
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_StationSecondPass200);


// The station's side of the whole-program run: what it costs, how late its event loop runs, and
// how long a bed's message takes to reach the screen.
class StationRun final : public QObject
{
public:
    StationRun(const QString &url, const QString &dir, int beds, std::chrono::seconds measure,
               std::chrono::seconds warmUp)
        : m_measure(measure)
        , m_warmUp(warmUp)
    {
        WardConfig config;
        applyWardUrl(url, config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = QStringLiteral("station1");
        config.caFile = QDir(dir).filePath(QStringLiteral("ca.crt"));
        config.certFile = QDir(dir).filePath(QStringLiteral("station1.crt"));
        config.keyFile = QDir(dir).filePath(QStringLiteral("station1.key"));
        WardStationSettings settings;
        settings.sound = false;
        m_station = std::make_unique<WardStation>(QStringLiteral("ward1"),
                                                  QStringLiteral("station1"), m_clock, settings);
        m_link = std::make_unique<WardStationLink>(config, *m_station, *m_clock);
        m_window = std::make_unique<StationWindow>(*m_station, m_theme, QLocale(QLocale::English));
        // Every tile on screen: each message repaints its tile (the worst case of a wall screen).
        const StationGridLayout grid = stationGridLayout(1920, beds);
        m_window->resize(1920, grid.height + 240);
        m_window->show();
        connect(&m_link->transport(), &WardTransport::messageReceived, this,
                &StationRun::received);
        qApp->installEventFilter(this);
        m_station->start();
        m_link->start();
        m_loop.start();
        m_lag = m_clock->startPeriodic(loopPeriod, [this] { lagTick(); });
        m_memory = m_clock->startPeriodic(std::chrono::seconds(10), [this] {
            m_rss.push_back(residentKiB());
        });
        m_startWindow = m_clock->startSingleShot(m_warmUp, [this] { begin(); });
    }
    ~StationRun() override { qApp->removeEventFilter(this); }

    // After the end of the run: what arrived in all (the load stops first).
    void finish()
    {
        m_link->stop();
        std::printf("station_total beds=%lld states=%llu maps=%llu events=%llu lost_events=%llu "
                    "ignored=%llu\n",
                    qlonglong(m_station->beds().size()), qulonglong(m_total.states),
                    qulonglong(m_total.maps), qulonglong(m_total.events),
                    qulonglong(m_station->lostEvents()), qulonglong(m_station->ignored().total()));
        std::fflush(stdout);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *tile = qobject_cast<StationTile *>(watched))
                painted(*tile);
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds loopPeriod{10};
    struct Counts
    {
        quint64 states = 0;
        quint64 maps = 0;
        quint64 events = 0;
        quint64 other = 0;
        quint64 all() const { return states + maps + events + other; }
    };

    static qint64 nowMs()
    {
        return QDateTime::currentMSecsSinceEpoch();
    }
    static double cpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    static qint64 residentKiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
        return 0;
    }
    // The publication time the bed wrote into the message ("time"), in ms since the epoch.
    static std::optional<qint64> sentAt(const QByteArray &payload)
    {
        const qsizetype start = payload.indexOf("\"time\":\"");
        if (start < 0)
            return std::nullopt;
        const qsizetype from = start + 8;
        const qsizetype end = payload.indexOf('"', from);
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(payload.mid(from, end - from)),
                                                     Qt::ISODateWithMs);
        return time.isValid() ? std::optional(time.toMSecsSinceEpoch()) : std::nullopt;
    }

    void received(const QByteArray &topic, const QByteArray &payload, bool retained)
    {
        const QList<QByteArray> parts = topic.split('/');
        if (parts.size() != 5)
            return;
        const QByteArray &leaf = parts.at(4);
        Counts &counts = m_total;
        if (leaf == "state")
            ++counts.states;
        else if (leaf == "map")
            ++counts.maps;
        else if (leaf == "events")
            ++counts.events;
        else
            ++counts.other;
        if (retained || (leaf != "state" && leaf != "map"))
            return;
        const QString bed = QString::fromLatin1(parts.at(3));
        // A state sent again unchanged (every 10 s) repaints nothing: only the states that move
        // the bed's due time (a turn) and the maps (new each second) wait for their repaint.
        if (leaf == "state") {
            const qsizetype at = payload.indexOf("\"dueAt\":");
            const QByteArray due = at < 0 ? QByteArray() : payload.mid(at, 40);
            QByteArray &last = m_lastDue[bed];
            const bool moved = !last.isEmpty() && due != last;
            last = due;
            if (!moved)
                return;
        }
        if (const auto sent = sentAt(payload))
            m_pending[bed].push_back(*sent);
    }

    void painted(const StationTile &tile)
    {
        auto pending = m_pending.find(tile.bedId());
        if (pending == m_pending.end() || pending->empty())
            return;
        const StationBedView &bed = tile.bed();
        qint64 shown = 0;
        if (bed.state)
            shown = bed.state->time.toMSecsSinceEpoch();
        if (bed.map)
            shown = std::max(shown, bed.map->time.toMSecsSinceEpoch());
        const qint64 now = nowMs();
        while (!pending->empty() && pending->front() <= shown) {
            if (m_measuring)
                m_delays.push_back(now - pending->front());
            pending->pop_front();
        }
    }

    void lagTick()
    {
        const qint64 elapsed = m_loop.restart();
        if (!m_measuring)
            return;
        const qint64 late = elapsed - loopPeriod.count();
        m_maxLate = std::max(m_maxLate, late);
        if (late > 50)
            ++m_lateOver50;
        ++m_lagTicks;
    }

    void begin()
    {
        m_measuring = true;
        m_atStart = m_total;
        m_cpuAtStart = cpuSeconds();
        m_rssAtStart = residentKiB();
        m_rss.clear();
        m_endWindow = m_clock->startSingleShot(m_measure, [this] { end(); });
    }

    void end()
    {
        m_measuring = false;
        const double cpu = cpuSeconds() - m_cpuAtStart;
        Counts counts;
        counts.states = m_total.states - m_atStart.states;
        counts.maps = m_total.maps - m_atStart.maps;
        counts.events = m_total.events - m_atStart.events;
        counts.other = m_total.other - m_atStart.other;
        std::sort(m_delays.begin(), m_delays.end());
        const auto percentile = [this](double p) {
            return m_delays.empty() ? qint64(-1)
                                    : m_delays[std::min(m_delays.size() - 1,
                                                        std::size_t(p * double(m_delays.size())))];
        };
        const double seconds = double(m_measure.count());
        const qint64 rssEnd = residentKiB();
        const qint64 rssMax = std::max(rssEnd, *std::max_element(m_rss.begin(), m_rss.end()));
        std::printf("station_window seconds=%.0f messages=%llu states=%llu maps=%llu events=%llu "
                    "other=%llu\n",
                    seconds, qulonglong(counts.all()), qulonglong(counts.states),
                    qulonglong(counts.maps), qulonglong(counts.events), qulonglong(counts.other));
        std::printf("station_cpu percent_of_core=%.2f us_per_message=%.1f us_per_bed_update=%.1f\n",
                    100.0 * cpu / seconds, 1e6 * cpu / double(counts.all()),
                    1e6 * cpu / double(counts.states + counts.maps));
        std::printf("station_loop late_max_ms=%lld late_over_50ms=%llu ticks=%llu\n",
                    qlonglong(m_maxLate), qulonglong(m_lateOver50), qulonglong(m_lagTicks));
        std::printf("station_delay samples=%zu p50_ms=%lld p90_ms=%lld p99_ms=%lld max_ms=%lld\n",
                    m_delays.size(), qlonglong(percentile(0.5)), qlonglong(percentile(0.9)),
                    qlonglong(percentile(0.99)),
                    qlonglong(m_delays.empty() ? -1 : m_delays.back()));
        std::printf("station_memory rss_start_kib=%lld rss_end_kib=%lld rss_max_kib=%lld\n",
                    qlonglong(m_rssAtStart), qlonglong(rssEnd), qlonglong(rssMax));
        std::fflush(stdout);
    }

    std::shared_ptr<SystemClockAndTimers> m_clock = std::make_shared<SystemClockAndTimers>();
    std::unique_ptr<WardStation> m_station;
    std::unique_ptr<WardStationLink> m_link;
    Theme m_theme{loadFonts()};
    std::unique_ptr<StationWindow> m_window;
    std::chrono::seconds m_measure;
    std::chrono::seconds m_warmUp;
    QHash<QString, std::deque<qint64>> m_pending;
    QHash<QString, QByteArray> m_lastDue;
    std::vector<qint64> m_delays;
    Counts m_total;
    Counts m_atStart;
    double m_cpuAtStart = 0;
    qint64 m_rssAtStart = 0;
    std::vector<qint64> m_rss;
    QElapsedTimer m_loop;
    qint64 m_maxLate = 0;
    quint64 m_lateOver50 = 0;
    quint64 m_lagTicks = 0;
    bool m_measuring = false;
    std::unique_ptr<TimerHandle> m_lag;
    std::unique_ptr<TimerHandle> m_memory;
    std::unique_ptr<TimerHandle> m_startWindow;
    std::unique_ptr<TimerHandle> m_endWindow;
};

int stationRun(int argc, char **argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: ward_bench --station-run URL CERT_DIR BEDS SECONDS WARMUP\n");
        return 2;
    }
    bench::offscreenUnlessChosen();
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    StationRun run(arguments.at(2), arguments.at(3), arguments.at(4).toInt(),
                   std::chrono::seconds(arguments.at(5).toInt()),
                   std::chrono::seconds(arguments.at(6).toInt()));
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&] { QApplication::quit(); });
    const int status = application.exec();
    run.finish();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--station-run") == 0)
        return stationRun(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
