// What the ward link costs the bedside per reading, against decoding the reading's frame: at 5
// readings a second, the reading kept for the next check and the map once a second; and, once a
// second, the check (the advice, the state built, compared and published on change); and the two
// together, one second of the bedside. The transport
// only counts what it is handed (the network cost of a map a second is libmosquitto's TLS write,
// measured by the whole-program run in docs/performance.md). Goal: at most 0.2 times the decode.
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"
#include "viewmodels/care_controller.h"
#include "core/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/synthetic_ward.h"
#include "viewmodels/ward_link.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_texts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <vector>

namespace {

QByteArray typicalFrame()
{
    QJsonArray pressures;
    for (int i = 0; i < 64; ++i)
        pressures.append((i * 397 + 113) % 4096);
    QJsonArray ntc;
    for (int i = 0; i < 6; ++i)
        ntc.append(QJsonObject{{QStringLiteral("valid"), i != 3}});
    const QJsonObject frame{
        {QStringLiteral("p"), pressures},
        {QStringLiteral("t"), QJsonArray{36.42, 36.87, 37.51, 35.96, 36.2, 24.75}},
        {QStringLiteral("ntc"), ntc},
        {QStringLiteral("status"), QJsonObject{{QStringLiteral("mock"), false},
                                               {QStringLiteral("mode"), QStringLiteral("live")}}}};
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

const Timestamp origin{std::chrono::seconds(1'765'000'000)};

// Time moved by hand; timers fire only when the benchmark calls them.
class SteppedClock final : public ClockAndTimers
{
public:
    std::chrono::nanoseconds monotonicNow() const override { return now; }
    Timestamp wallNow() const override
    {
        return origin + std::chrono::duration_cast<std::chrono::microseconds>(now);
    }
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds, Callback) override
    {
        return std::make_unique<TimerHandle>();
    }
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds,
                                               Callback callback) override
    {
        periodic.push_back(std::move(callback));
        return std::make_unique<TimerHandle>();
    }
    std::vector<Callback> periodic;
    std::chrono::nanoseconds now{std::chrono::seconds(1000)};
};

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
