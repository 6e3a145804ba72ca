// The reading area of the dashboard at 1400 wide: applying one new reading (refresh of every
// panel, the layout pass it causes, and rendering the page offscreen) against rendering the same
// page without a change. Goal: a new reading costs at most twice a plain repaint and under 8 ms.
#include "core/localization/app_localizations.h"
#include "models/high_pressure_streak.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "models/sensor_history.h"
#include "services/sensor_history_service.h"
#include "support/dashboard_inputs.h"
#include "support/widget_benchmarks.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/live_dashboard_content.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int pageWidth = 1400;
constexpr int readingCount = 64;

// What the screen hands to the reading area for one published reading: the reading itself, the
// streak the controller counted and the history summary after recording it.
struct Step
{
    LiveDashboardInput input;
};

class Fixture
{
public:
    Fixture()
        : m_theme(loadFonts())
        , m_l10n(QLocale(QStringLiteral("en")))
    {
        m_page.setAutoFillBackground(true);
        QPalette palette = m_page.palette();
        palette.setColor(QPalette::Window, m_theme.palette().pageBackground);
        m_page.setPalette(palette);
        auto *column = new QVBoxLayout(&m_page);
        column->setContentsMargins(28, 18, 28, 32);
        m_content = new LiveDashboardContent(m_theme);
        column->addWidget(m_content);

        for (const LiveDashboardInput &input : bench::dashboardInputs(
                 bench::drawnReadings(readingCount, true), PatientPostureMode::seated))
            m_steps.push_back({input});

        apply(0);
        // Laid out as a shown window, but never painted to a screen: every pixel measured here is
        // painted by render().
        m_page.setAttribute(Qt::WA_DontShowOnScreen);
        m_page.resize(pageWidth, 1000);
        m_page.show();
        settle();
        m_page.resize(pageWidth, m_page.layout()->totalHeightForWidth(pageWidth));
        settle();
        m_image = QImage(m_page.size(), QImage::Format_ARGB32_Premultiplied);
    }

    void apply(int index) { m_content->refresh(m_steps[index % readingCount].input, m_l10n); }

    // Lets the layouts finish the pass that a refresh asked for, as the event loop would before
    // the next paint.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

    void render()
    {
        QPainter painter(&m_image);
        m_page.render(&painter);
    }

    const QImage &image() const { return m_image; }

private:
    Theme m_theme;
    AppLocalizations m_l10n;
    QWidget m_page;
    LiveDashboardContent *m_content = nullptr;
    std::vector<Step> m_steps;
    QImage m_image;
};

Fixture *fixture = nullptr;

void BM_PlainRepaint(benchmark::State &state)
{
    for (auto _ : state) {
        fixture->render();
        benchmark::DoNotOptimize(fixture->image().constBits());
    }
}
BENCHMARK(BM_PlainRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NewReading(benchmark::State &state)
{
    int index = 1;
    for (auto _ : state) {
        fixture->apply(index++);
        Fixture::settle();
        fixture->render();
        benchmark::DoNotOptimize(fixture->image().constBits());
    }
}
BENCHMARK(BM_NewReading)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The refresh and layout pass alone, without painting: what a reading adds to a repaint.
void BM_RefreshOnly(benchmark::State &state)
{
    int index = 1;
    for (auto _ : state) {
        fixture->apply(index++);
        Fixture::settle();
    }
}
BENCHMARK(BM_RefreshOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv, fixture);
}
