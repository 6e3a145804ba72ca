// The 30-minute history: summarising a full history against a bare loop that only sums the same
// stored cell values (goal: within 3 times that loop), recording into a full history of 100 and
// of 1800 entries (goal: the same amortised cost at both lengths), and the memory a full history
// takes (goal: under 1 MiB), printed before the runs.
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "services/sensor_history_service.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

const Timestamp origin{seconds(1'765'000'000)};

// A reading with the simulation's load picture, stamped at `timestamp`.
MatReading simulatedAt(RandomSource &random, Timestamp timestamp)
{
    const MatReading drawn = MatReading::simulated(random);
    return MatReading(drawn.pressures(), drawn.temperatures(), drawn.ntcValid(), timestamp, true);
}

// 1800 readings one second apart: the most the history holds.
void fillFull(SensorHistoryService &service)
{
    SystemRandomSource random(1234);
    for (int i = 0; i < SensorHistoryService::maxEntries; ++i)
        service.record(simulatedAt(random, origin + seconds(i)));
}

const SensorHistoryService &fullHistory()
{
    static const std::unique_ptr<SensorHistoryService> service = [] {
        auto s = std::make_unique<SensorHistoryService>();
        fillFull(*s);
        return s;
    }();
    return *service;
}

void BM_SummarizeFullHistory15Min(benchmark::State &state)
{
    const SensorHistoryService &service = fullHistory();
    for (auto _ : state) {
        SensorHistorySummary summary = service.summarize(HistoryWindow::fifteenMinutes);
        benchmark::DoNotOptimize(summary);
    }
    state.counters["entries_in_window"]
            = service.summarize(HistoryWindow::fifteenMinutes).pressureSampleCount();
}
BENCHMARK(BM_SummarizeFullHistory15Min);

// The floor: every stored cell of all 1800 entries read once and summed, nothing else.
void BM_SumAllStoredCells(benchmark::State &state)
{
    const SensorHistoryService &service = fullHistory();
    const auto &history = service.pressureHistory();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const PressureHistoryEntry &entry : history) {
            const quint16 *cells = entry.compactCells();
            for (int j = 0; j < 64; ++j)
                sum += cells[j];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["entries"] = static_cast<double>(history.size());
}
BENCHMARK(BM_SumAllStoredCells);

// The same floor over only the entries a 15-minute window covers (901 of the 1800).
void BM_SumWindowCells(benchmark::State &state)
{
    const SensorHistoryService &service = fullHistory();
    const auto &history = service.pressureHistory();
    const qsizetype first
            = history.size()
              - service.summarize(HistoryWindow::fifteenMinutes).pressureSampleCount();
    for (auto _ : state) {
        qint64 sum = 0;
        for (qsizetype i = first; i < history.size(); ++i) {
            const quint16 *cells = history[i].compactCells();
            for (int j = 0; j < 64; ++j)
                sum += cells[j];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumWindowCells);

// Recording into a history that stays at `length` entries: the reading spacing is chosen so that
// each accepted reading ages exactly one entry out (1 s spacing meets the 1800 cap instead).
void BM_RecordIntoFullHistory(benchmark::State &state)
{
    const int length = static_cast<int>(state.range(0));
    const microseconds spacing = length >= SensorHistoryService::maxEntries
                                         ? microseconds(seconds(1))
                                         : microseconds(1'800'000'000LL * 2 / (2 * length - 1));
    SystemRandomSource random(99);
    const MatReading shape = MatReading::simulated(random);
    SensorHistoryService service;
    Timestamp t = origin;
    for (int i = 0; i < length + 10; ++i, t += spacing)
        service.record(
                MatReading(shape.pressures(), shape.temperatures(), shape.ntcValid(), t, true));

    for (auto _ : state) {
        const bool stored = service.record(
                MatReading(shape.pressures(), shape.temperatures(), shape.ntcValid(), t, true));
        benchmark::DoNotOptimize(stored);
        t += spacing;
    }
    if (service.pressureHistory().size() != length)
        state.SkipWithError("the history did not stay at its length");
    state.counters["length"] = static_cast<double>(service.pressureHistory().size());
}
BENCHMARK(BM_RecordIntoFullHistory)->Arg(100)->Arg(1800);

// A reading that comes too soon: one time comparison.
void BM_RecordRefused(benchmark::State &state)
{
    SensorHistoryService service;
    fillFull(service);
    SystemRandomSource random(5);
    const MatReading tooSoon = simulatedAt(random, origin + seconds(1799) + microseconds(10));
    for (auto _ : state) {
        const bool stored = service.record(tooSoon);
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_RecordRefused);

// Bytes handed out by malloc, including the large blocks it serves with mmap.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void printMemoryOfAFullHistory()
{
    const std::size_t before = heapInUse();
    auto service = std::make_unique<SensorHistoryService>();
    fillFull(*service);
    const std::size_t after = heapInUse();
    const std::size_t heap = after - before;
    const std::size_t perEntry = sizeof(PressureHistoryEntry) + sizeof(TemperatureHistoryEntry);
    std::printf("Full history: %lld entries per list; %zu bytes per entry pair "
                "(pressure %zu + temperature %zu), no per-entry heap blocks\n",
                static_cast<long long>(service->pressureHistory().size()), perEntry,
                sizeof(PressureHistoryEntry), sizeof(TemperatureHistoryEntry));
    std::printf("Full history: %zu bytes on the heap in total (%.3f MiB, goal under 1 MiB), "
                "%.1f bytes per stored reading\n",
                heap, static_cast<double>(heap) / (1024.0 * 1024.0),
                static_cast<double>(heap) / static_cast<double>(service->pressureHistory().size()));
}

} // namespace

int main(int argc, char **argv)
{
    printMemoryOfAFullHistory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
