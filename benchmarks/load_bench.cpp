// Load figures and trend charts against the work they sit beside, as ratios of one run:
// - every load figure of one reading (loadFigures) against decoding its frame from text to a
//   MatReading; goal at most 0.2x;
// - adding one stored reading to the trend charts (history record, lines rebuilt, the three
//   charts redrawn and painted) against repainting the heat map panel; goal at most 0.5x;
// - a 24-hour chart, 86 400 points in each of 7 lines, redrawn and painted, against repainting the
//   heat map panel; goal at most 2x.
// Both panels are painted into an offscreen image at the sizes they get at 1400 wide.
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/load_metrics.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "services/history_trend_series.h"
#include "services/sensor_history_service.h"
#include "support/widget_benchmarks.h"
#include "support/typical_frame.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/trend_chart.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

const Timestamp origin {std::chrono::seconds(1'765'000'000)};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Shows a widget offscreen at a width, laid out as in the page, and paints it into an image.
class Painted
{
public:
    Painted(QWidget *widget, int width)
        : m_widget(widget)
    {
        m_widget->setAttribute(Qt::WA_DontShowOnScreen);
        m_widget->resize(width, 600);
        m_widget->show();
        settle();
        const int height = m_widget->hasHeightForWidth() ? m_widget->heightForWidth(width)
                                                          : m_widget->sizeHint().height();
        m_widget->resize(width, std::max(height, 100));
        settle();
        m_image = QImage(m_widget->size(), QImage::Format_ARGB32_Premultiplied);
    }

    void paint()
    {
        m_image.fill(Qt::white);
        m_widget->render(&m_image);
        benchmark::DoNotOptimize(m_image.constBits());
    }

private:
    QWidget *m_widget;
    QImage m_image;
};

struct Fixture
{
    Theme theme {loadFonts()};
    AppLocalizations l10n {QLocale(QStringLiteral("en"))};
};
Fixture *fixture = nullptr;

void BM_DecodeFrameToReading(benchmark::State &state)
{
    const QString text = bench::typicalFrameText();
    for (auto _ : state) {
        const FrameDecodeResult result = decodeTextMessage(text, fixture->l10n);
        MatReading reading = MatReading::fromJson(result.object(), origin);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_DecodeFrameToReading);

void BM_AllLoadFigures(benchmark::State &state)
{
    const MatReading reading = MatReading::fromJson(
        decodeTextMessage(bench::typicalFrameText(), fixture->l10n).object(), origin);
    for (auto _ : state) {
        LoadFigures figures = loadFigures(reading);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_AllLoadFigures);

// The heat map panel as the clinical column shows it at 1400 wide (about 900 px), a new reading
// each time so its cached square is redrawn too.
void BM_HeatmapPanelRepaint(benchmark::State &state)
{
    PressureHeatmapPanel panel(fixture->theme);
    SystemRandomSource random(11);
    QList<MatReading> readings;
    for (int i = 0; i < 64; ++i) {
        const MatReading drawn = MatReading::simulated(random);
        readings.append(MatReading(drawn.pressures(), drawn.temperatures(), drawn.ntcValid(),
                                   origin + std::chrono::seconds(i), false));
    }
    panel.refresh(readings[0], PatientPostureMode::seated, fixture->l10n);
    Painted painted(&panel, 900);
    int i = 0;
    for (auto _ : state) {
        panel.refresh(readings[++i % 64], PatientPostureMode::seated, fixture->l10n);
        painted.paint();
    }
}
BENCHMARK(BM_HeatmapPanelRepaint)->Unit(benchmark::kMicrosecond);

// A full 15-minute window; every iteration stores one more reading a second later, rebuilds the
// lines from the history and redraws and paints the three charts at their 1400-wide size.
void BM_ChartsAddReadingAndRepaint(benchmark::State &state)
{
    HistoryTrendsPanel panel(fixture->theme);
    SensorHistoryService history;
    SystemRandomSource random(5);
    int second = 0;
    const auto record = [&] {
        const MatReading drawn = MatReading::simulated(random);
        history.record(MatReading(drawn.pressures(), drawn.temperatures(), drawn.ntcValid(),
                                  origin + std::chrono::seconds(second++), false));
    };
    for (int i = 0; i < 1800; ++i)
        record();
    panel.setTrendSeries(historyTrendSeries(history, HistoryWindow::fifteenMinutes),
                         PatientPostureMode::seated, fixture->l10n);
    Painted painted(&panel, 1300);
    // Each chart is painted alone, as a repaint of the charts after a new reading would.
    QList<QImage> images;
    QString sizes;
    for (TrendChart *chart : panel.charts()) {
        images.append(QImage(chart->size(), QImage::Format_ARGB32_Premultiplied));
        sizes += QStringLiteral("%1x%2 ").arg(chart->width()).arg(chart->height());
    }
    state.SetLabel(sizes.toStdString());
    for (auto _ : state) {
        record();
        panel.setTrendSeries(historyTrendSeries(history, HistoryWindow::fifteenMinutes),
                             PatientPostureMode::seated, fixture->l10n);
        for (int i = 0; i < images.size(); ++i) {
            images[i].fill(Qt::white);
            panel.charts()[i]->render(&images[i]);
            benchmark::DoNotOptimize(images[i].constBits());
        }
    }
}
BENCHMARK(BM_ChartsAddReadingAndRepaint)->Unit(benchmark::kMicrosecond);

// One chart of a day at one point per second in 7 lines, redrawn and painted, 420 px wide (a
// third of the history panel at 1400).
void BM_DayChartRepaint(benchmark::State &state)
{
    TrendChart chart(fixture->theme);
    constexpr int points = 86'400;
    const double start = std::chrono::duration<double>(origin.time_since_epoch()).count();
    QList<ChartLine> lines;
    for (int line = 0; line < 7; ++line) {
        TrendPoints values;
        values.reserve(points);
        for (int i = 0; i < points; ++i)
            values.append({start + i, 36.0 + line * 0.3 + std::sin(i / 600.0 + line) * 0.5
                                          + ((i * 7919 + line * 104729) % 100) / 500.0});
        lines.append({QStringLiteral("NTC%1").arg(line + 1),
                      fixture->theme.palette().sensorSeries[std::size_t(line % 5)], values, {}});
    }
    chart.setValueAxis({std::nullopt, 2.0, {}});
    chart.setLines(lines, std::make_pair(start, start + points - 1));
    Painted painted(&chart, 420);
    for (auto _ : state) {
        chart.plot()->replot();
        painted.paint();
    }
    state.SetLabel("86400 points x 7 lines");
}
BENCHMARK(BM_DayChartRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv, fixture);
}
