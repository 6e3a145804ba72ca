// Repositioning care against the figures it must stay within:
//  - the model's cost per reading, against decoding the same telemetry frame from its text
//    (goal: at most 0.2 times the decode);
//  - the GUI thread's cost of one reading with the care strip shown, against the same page
//    without it: refresh of the reading area, the layout pass and an offscreen render of what a
//    1400 x 768 window shows of the page's top, where the strip sits (goal: at most 10 % more).
// Prints both ratios after the runs; exit status 0 when both goals are met, 1 otherwise.

#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/high_pressure_streak.h"
#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "models/reposition_monitor.h"
#include "services/sensor_history_service.h"
#include "support/dashboard_inputs.h"
#include "support/harness.h"
#include "support/timing.h"
#include "viewmodels/care_controller.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/live_dashboard_content.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

// The page is laid out to its full height at this width, but render() paints only its top
// viewportHeight rows.
constexpr int pageWidth = 1400;
constexpr int viewportHeight = 768;
// Length of the cycle of readings. Page::apply() wraps its index by this number, so m_steps must
// hold at least this many entries.
constexpr int readingCount = 64;
using bench::origin;

QJsonObject frameOf(const MatReading &reading)
{
    QJsonArray pressures;
    for (int value : reading.pressures())
        pressures.append(value);
    QJsonArray temperatures;
    for (double value : reading.temperatures())
        temperatures.append(value);
    return QJsonObject{
        {QStringLiteral("p"), pressures},
        {QStringLiteral("t"), temperatures},
        {QStringLiteral("status"), QJsonObject{{QStringLiteral("mock"), false},
                                               {QStringLiteral("mode"), QStringLiteral("live")}}}};
}

// Read from the device: the care model follows them.
std::vector<MatReading> simulatedReadings()
{
    return bench::drawnReadings(readingCount, false);
}

using bench::least;

void BM_DecodeFrame(benchmark::State &state)
{
    const std::vector<MatReading> readings = simulatedReadings();
    std::vector<QString> texts;
    // The texts are serialized before the timed loop, so the benchmark pays only for decoding.
    for (const MatReading &reading : readings)
        texts.push_back(
            QString::fromUtf8(QJsonDocument(frameOf(reading)).toJson(QJsonDocument::Compact)));
    const AppLocalizations l10n(QLocale(QLocale::English));
    std::size_t i = 0;
    for (auto _ : state) {
        // One iteration goes the whole way from text to MatReading. The index wraps, so iteration
        // 64 takes text 0 again.
        const FrameDecodeResult result = decodeTextMessage(texts[i++ % texts.size()], l10n);
        MatReading reading = MatReading::fromJson(result.object(), origin);
        benchmark::DoNotOptimize(reading);
    }
}
// RecordingReporter looks the "min" aggregate up by that name, so a change to it here must be made
// there too.
BENCHMARK(BM_DecodeFrame)->Repetitions(5)->ComputeStatistics("min", least);

void BM_ModelPerReading(benchmark::State &state)
{
    const std::vector<MatReading> readings = simulatedReadings();
    // One monitor serves the whole loop, so its state carries over from reading to reading as it
    // would in a running program.
    RepositionMonitor monitor({}, PatientPostureMode::supine, origin);
    Timestamp now = origin;
    std::size_t i = 0;
    for (auto _ : state) {
        // Time is simulated: each iteration moves 200 ms on, so 300 iterations stand for one
        // minute whatever the real speed.
        now += milliseconds(200);
        monitor.addReading(readings[i++ % readings.size()], now);
        benchmark::DoNotOptimize(monitor.eventCount());
    }
}
BENCHMARK(BM_ModelPerReading)->Repetitions(5)->ComputeStatistics("min", least);

// The page of the reading area, with or without the care strip above it, as the screen drives
// them for one published reading.
class Page
{
public:
    Page(const Theme &theme, bool withStrip)
        : m_l10n(QLocale(QStringLiteral("en")))
    {
        auto *column = new QVBoxLayout(&m_page);
        column->setContentsMargins(28, 18, 28, 32);
        if (withStrip) {
            m_care = std::make_unique<CareController>(std::make_shared<SystemClockAndTimers>(),
                                                      RepositionSettings{},
                                                      PatientPostureMode::supine);
            m_strip = new CareStrip(theme);
            column->addWidget(m_strip);
            // The strip is redrawn from the controller's signal and not by apply(), so the cost of
            // each refresh falls inside the timed step that set it off.
            QObject::connect(m_care.get(), &CareController::changed, m_strip,
                             [this] { m_strip->refresh(m_care->status(), m_l10n); });
        }
        m_content = new LiveDashboardContent(theme);
        column->addWidget(m_content);

        m_steps = bench::dashboardInputs(simulatedReadings(), PatientPostureMode::supine);
        // The first reading goes in before the page is shown and measured, so the height computed
        // below is that of a filled page.
        apply(0);
        m_page.setAttribute(Qt::WA_DontShowOnScreen);
        m_page.resize(pageWidth, 1000);
        m_page.show();
        settle();
        // The height of 1000 was provisional. With the width fixed, the layout can now say how
        // tall its content is.
        m_page.resize(pageWidth, m_page.layout()->totalHeightForWidth(pageWidth));
        settle();
        // Allocated once here, so that render() reuses it and the loop does not time an
        // allocation.
        m_image = QImage(QSize(pageWidth, viewportHeight), QImage::Format_ARGB32_Premultiplied);
    }

    void apply(int index)
    {
        const LiveDashboardInput &input = m_steps[std::size_t(index % readingCount)];
        m_content->refresh(input, m_l10n);
        if (m_care) {
            const IntelligentRecommendation advice = IntelligentRecommendation::fromReading(
                input.reading, input.sustainedHighPressure, m_l10n, input.postureMode);
            m_strip->setRecommendation(advice.level(), advice.title(), m_l10n);
            m_care->addReading(input.reading);
        }
    }
    // Layout requests are posted events and no event loop runs during the benchmark, so they are
    // delivered by hand. Other kinds of posted event stay queued.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }
    void render()
    {
        QPainter painter(&m_image);
        m_page.render(&painter, QPoint(), QRegion(0, 0, pageWidth, viewportHeight));
    }
    const QImage &image() const { return m_image; }

private:
    AppLocalizations m_l10n;
    QWidget m_page;
    // Declared after m_page, so it is destroyed first, while the strip its signal refreshes still
    // exists. The strip and the content belong to m_page as child widgets.
    std::unique_ptr<CareController> m_care;
    CareStrip *m_strip = nullptr;
    LiveDashboardContent *m_content = nullptr;
    std::vector<LiveDashboardInput> m_steps;
    QImage m_image;
};

// A global because benchmark functions receive nothing but their state. main() fills it before the
// runs.
std::unique_ptr<Theme> theme;

void readingOnPage(benchmark::State &state, bool withStrip)
{
    Page page(*theme, withStrip);
    // The constructor has already applied step 0, so the loop starts with a reading that differs
    // from the one shown.
    int index = 1;
    for (auto _ : state) {
        // The order matters: the new content posts layout requests, settle() carries them out, and
        // only then does render() paint the final geometry.
        page.apply(index++);
        Page::settle();
        page.render();
        benchmark::DoNotOptimize(page.image().constBits());
    }
}

void BM_GuiReadingWithoutStrip(benchmark::State &state)
{
    readingOnPage(state, false);
}
BENCHMARK(BM_GuiReadingWithoutStrip)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", least);

void BM_GuiReadingWithStrip(benchmark::State &state)
{
    readingOnPage(state, true);
}
BENCHMARK(BM_GuiReadingWithStrip)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", least);

// Keeps each benchmark's CPU time per iteration for the ratios.
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Single repetitions and other aggregates are skipped here but still reach the console
            // through the base class below.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min")
                continue;
            const std::string name = run.benchmark_name();
            // The library appends run settings and the aggregate to the name:
            // "BM_DecodeFrame/repeats:5_min" is stored as "BM_DecodeFrame". The time is in the
            // benchmark's own unit, so the two sides of a ratio must share one.
            times[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin on construction.
    bench::offscreenUnlessChosen();
    QApplication application(argc, argv);
    theme = std::make_unique<Theme>(loadFonts());
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Released while the application still exists; as a global it would otherwise outlive it.
    theme.reset();

    const auto ratio = [&](const char *part, const char *whole) {
        const auto p = reporter.times.find(part);
        const auto w = reporter.times.find(whole);
        // -1 marks a ratio that cannot be formed, for instance when a benchmark filter left one
        // side out. The checks below then skip that goal.
        return p == reporter.times.end() || w == reporter.times.end() || w->second <= 0
                   ? -1.0
                   : p->second / w->second;
    };
    const double model = ratio("BM_ModelPerReading", "BM_DecodeFrame");
    const double gui = ratio("BM_GuiReadingWithStrip", "BM_GuiReadingWithoutStrip");
    bool met = true;
    if (model >= 0) {
        std::printf("model per reading / decode: %.3f (goal <= 0.2)\n", model);
        // Model time of 300 ns against a decode of 2000 ns gives 0.150 and passes; 500 ns gives
        // 0.250 and turns the exit status to 1.
        met = met && model <= 0.2;
    }
    if (gui >= 0) {
        std::printf("GUI reading with strip / without: %.3f (goal <= 1.10)\n", gui);
        met = met && gui <= 1.10;
    }
    return met ? 0 : 1;
}
