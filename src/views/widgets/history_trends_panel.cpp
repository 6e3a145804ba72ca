/*
 * Builds a card from widgets that are made up front and filled later by two separate calls:
 * refresh writes the window's figures, the banner and the sensor tiles, setTrendSeries the three
 * charts. Both receive the localization and posture mode anew, so a change of either reaches the
 * texts with the next call. The charts are skipped while a key describing their content stays the
 * same, and a theme change empties that key. Picking a window only emits a signal; the owner has
 * to call back with the matching data.
 */
#include "views/widgets/history_trends_panel.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h"
#include "core/utils/formatters.h"
#include "models/mat_reading.h"
#include "models/sensor_history.h"
#include "services/history_trend_series.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/rounded_box.h"
#include "views/widgets/sensor_trend_tile.h"
#include "views/widgets/trend_chart.h"
#include "views/widgets/trend_figures.h"
#include "views/widgets/window_metric_tile.h"
#include "views/widgets/window_selector.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace {

// Each pair holds a minimum width and the column count from that width on. The lists feed both the
// layouts and the public column functions below, so changing a pair here keeps the two in step.
const QList<ColumnBreakpoint> metricBreakpoints = {{420, 2}, {860, 4}};
const QList<ColumnBreakpoint> trendBreakpoints = {{480, 2}, {920, 3}};
const QList<ColumnBreakpoint> chartBreakpoints = {{640, 2}, {1100, 3}};
constexpr int tileGap = 12;
constexpr int metricMinHeight = 82;
constexpr int trendMinHeight = 112;
// Alpha values out of 255: the banner's fill has about 5 % of the primary colour, its border about
// 16 %.
constexpr int bannerTintAlpha = 12;
constexpr int bannerBorderAlpha = 40;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// QWidget::setVisible lays the page out again at once, even when nothing changes.
void setShown(QWidget *widget, bool shown)
{
    // isHidden() tells the widget's own state, even while the whole panel is off screen, where
    // isVisible() would be false for every child. Equal values mean that the state is the opposite
    // of the wanted one, and only then is setVisible called.
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

} // namespace

int historyMetricColumns(int width)
{
    return columnCountForWidth(width, metricBreakpoints);
}

int historyTrendColumns(int width)
{
    return columnCountForWidth(width, trendBreakpoints);
}

int historyChartColumns(int width)
{
    return columnCountForWidth(width, chartBreakpoints);
}

// Lays out the fixed parts from top to bottom with empty texts, which refresh and setTrendSeries
// fill in. The sensor tiles are not made here, because their number is known only once a summary
// arrives.
HistoryTrendsPanel::HistoryTrendsPanel(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
{
    const Palette &palette = theme.palette();
    QVBoxLayout *column = contentLayout();

    // The callback only passes the choice on as a signal. The panel's figures keep the old window
    // until refresh is called with the new one.
    m_selector = new WindowSelector(
        theme, [this](HistoryWindow window) { emit historyWindowChanged(window); });
    m_selector->setObjectName(QStringLiteral("windowSelector"));
    addHeader(m_selector, 16);

    // The banner and the gap below it come and go together.
    m_bannerSlot = new QWidget;
    m_bannerSlot->setObjectName(QStringLiteral("historyBanner"));
    auto *slotLayout = new QVBoxLayout(m_bannerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 16);
    BoxStyle bannerStyle;
    bannerStyle.fill = withAlpha(palette.primary, bannerTintAlpha);
    bannerStyle.border = withAlpha(palette.primary, bannerBorderAlpha);
    bannerStyle.radius = 14;
    auto *banner = new RoundedBox(bannerStyle);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(new MaterialIcon(theme, QStringLiteral("info"), 20, palette.primary), 0,
                         Qt::AlignVCenter);
    m_bannerText = new ElidedLabel(QString(), theme.font(Theme::bodyMedium, QFont::DemiBold),
                                   palette.secondaryText, 4);
    m_bannerText->setObjectName(QStringLiteral("bannerText"));
    bannerRow->addWidget(m_bannerText, 1, Qt::AlignVCenter);
    slotLayout->addWidget(banner);
    column->addWidget(m_bannerSlot);

    auto *metrics = new QWidget;
    metrics->setObjectName(QStringLiteral("windowMetrics"));
    auto *metricLayout = new ColumnsLayout(metrics);
    metricLayout->setContentsMargins(0, 0, 0, 0);
    metricLayout->setBreakpoints(metricBreakpoints);
    metricLayout->setGaps(tileGap, tileGap);
    metricLayout->setNaturalItemHeight(metricMinHeight);
    // refresh writes its metric i into tile i, so this count has to match the size of the array
    // there; with fewer tiles it would index past the end of the list.
    for (int i = 0; i < 4; ++i) {
        m_metrics.append(new WindowMetricTile(theme, i));
        metricLayout->addWidget(m_metrics.last());
    }
    column->addWidget(metrics);
    // The window's four figures are one Tab stop, walked with the arrow keys; so are the
    // sensors' trend tiles below (one group each: the charts lie between them).
    QList<QWidget *> metricFigures;
    for (const WindowMetricTile *tile : std::as_const(m_metrics))
        metricFigures << tile->valueLabel();
    // No pointer is kept, since this group has all its figures from the start. The sensors' group
    // is stored because refresh adds to it later.
    new FigureGroup(metrics, metricFigures, theme);
    m_metricPanel = metrics;
    column->addSpacing(20);

    m_chartHeading = new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::ExtraBold),
                                     palette.text, 2);
    m_chartHeading->setObjectName(QStringLiteral("chartHeading"));
    column->addWidget(m_chartHeading);
    column->addSpacing(12);
    auto *charts = new QWidget;
    charts->setObjectName(QStringLiteral("trendCharts"));
    auto *chartLayout = new ColumnsLayout(charts);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setBreakpoints(chartBreakpoints);
    chartLayout->setGaps(20, 16);
    chartLayout->setNaturalItemHeight(TrendChart::plotHeight);
    // The position in m_charts is the chart's identity: 0 is pressure, 1 the left/right balance, 2
    // the temperatures. The axes below and setTrendSeries both rely on this order.
    for (int i = 0; i < 3; ++i) {
        auto *chart = new TrendChart(theme);
        chart->setObjectName(QStringLiteral("trendChart%1").arg(i));
        chartLayout->addWidget(chart);
        m_charts.append(chart);
    }
    // The axes are set once and setTrendSeries leaves them alone. Pressure and left share have
    // fixed limits, while the temperature chart is given none.
    m_charts[0]->setValueAxis({std::make_pair(0.0, double(MatReading::maxCellValue)), 1, {}});
    m_charts[1]->setValueAxis({std::make_pair(0.0, 100.0), 1, 50.0});
    m_charts[2]->setValueAxis({std::nullopt, 2.0, {}});
    column->addWidget(charts);
    column->addSpacing(20);

    m_trendHeading = new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::ExtraBold),
                                     palette.text, 2);
    m_trendHeading->setObjectName(QStringLiteral("trendHeading"));
    column->addWidget(m_trendHeading);
    column->addSpacing(12);

    m_trendGrid = new QWidget;
    m_trendGrid->setObjectName(QStringLiteral("trendGrid"));
    auto *trendLayout = new ColumnsLayout(m_trendGrid);
    trendLayout->setContentsMargins(0, 0, 0, 0);
    trendLayout->setBreakpoints(trendBreakpoints);
    trendLayout->setGaps(tileGap, tileGap);
    trendLayout->setNaturalItemHeight(trendMinHeight);
    column->addWidget(m_trendGrid);
    // Starts empty; refresh adds the temperature label of each tile as it creates the tile.
    m_trendGroup = new FigureGroup(m_trendGrid, {}, theme);
    column->addSpacing(16);

    QFont noteFont = theme.font(Theme::bodySmall);
    noteFont.setItalic(true);
    m_calibrationNote = new ElidedLabel(QString(), noteFont, palette.secondaryText, 6);
    m_calibrationNote->setObjectName(QStringLiteral("calibrationNote"));
    column->addWidget(m_calibrationNote);
}

// Updates the existing widgets in place and rewrites every text, so it can be called for each new
// summary as well as after a change of language or posture mode. It does not touch the charts or
// their heading.
void HistoryTrendsPanel::refresh(const SensorHistorySummary &summary, HistoryWindow window,
                                 PatientPostureMode postureMode, const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    header()->setTitle(l10n.text(QStringLiteral("history_trends")));
    header()->setSubtitle(l10n.text(QStringLiteral("history_subtitle")));
    m_selector->setSelected(window);
    // The chosen window is in the name, so that the selector says its value when reached.
    setAccessibleValue(m_selector,
                       l10n.text(QStringLiteral("a11y_history_window")) + QStringLiteral(": ")
                           + label(window),
                       l10n.text(QStringLiteral("a11y_history_window_description")));

    // The text is chosen before the banner is shown, so it never appears with an old message. A
    // single sample of either kind is enough to switch from the waiting text to the incomplete
    // one. Once the window is complete, the hidden label simply keeps its last text.
    if (!summary.isWindowComplete()) {
        const bool anySample =
            summary.pressureSampleCount() > 0 || summary.temperatureSampleCount() > 0;
        m_bannerText->setText(l10n.text(anySample ? QStringLiteral("history_incomplete")
                                                  : QStringLiteral("history_waiting")));
    }
    setShown(m_bannerSlot, !summary.isWindowComplete());

    const std::optional<int> zone = summary.persistentZoneIndex();
    // Zones are numbered row by row, eight to a row, and shown counting from 1: index 19 gives 19
    // / 8 + 1 = row 3 and 19 % 8 + 1 = column 4. Without a persistent zone, a text saying so takes
    // the place of the position.
    const QString zoneText = zone ? l10n.text(QStringLiteral("row_column"),
                                              {{QStringLiteral("row"), *zone / 8 + 1},
                                               {QStringLiteral("column"), *zone % 8 + 1}})
                                  : l10n.text(QStringLiteral("no_persistent_load"));
    struct Metric
    {
        // icon and labelKey point at string literals, which live as long as the program, so plain
        // pointers are enough.
        const char *icon;
        const char *labelKey;
        QString value;
        QString spoken; // the figure in words, for assistive technology
        QColor accent;
    };
    // The order here decides which tile shows which figure. The average must be tested for being
    // finite before it is rounded, because llround has no defined result for NaN or infinity; such
    // an average is spoken as "--". A mean of 37.6 is put into words as 38.
    const std::array<Metric, 4> metrics = {{
        {"speed", "pressure_max", QString::number(summary.maxPressure()),
         pressureInWords(summary.maxPressure(), l10n), palette.orange},
        {"functions", "average_pressure", formatWholeNumber(summary.averagePressure()),
         std::isfinite(summary.averagePressure())
             ? pressureInWords(int(std::llround(summary.averagePressure())), l10n)
             : QStringLiteral("--"),
         palette.cyan},
        {"timelapse", "sustained_load",
         formatWholeNumber(summary.sustainedLoadPercent()) + QStringLiteral(" %"),
         formatWholeNumber(summary.sustainedLoadPercent()) + QStringLiteral(" %"), palette.primary},
        {"grid_on", "persistent_zone", zoneText, zoneText, palette.green},
    }};
    for (int i = 0; i < int(metrics.size()); ++i) {
        m_metrics[i]->setFigure(QString::fromLatin1(metrics[i].icon), metrics[i].accent,
                                metrics[i].value,
                                l10n.text(QString::fromLatin1(metrics[i].labelKey)),
                                metrics[i].spoken);
    }

    setAccessibleValue(m_metricPanel, l10n.text(QStringLiteral("a11y_history_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    m_trendHeading->setText(l10n.text(QStringLiteral("trend_by_sensor")));
    setAccessibleValue(m_trendGrid, l10n.text(QStringLiteral("a11y_trend_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);
    const QList<NtcTrend> &trends = summary.ntcTrends();
    // Tiles are added up to the largest number of trends seen so far and are never removed. After
    // this loop there is at least one tile per trend, which the loop below needs. size() is read
    // before the append, so the first tile gets number 0.
    while (m_trends.size() < trends.size()) {
        m_trends.append(new SensorTrendTile(m_theme, int(m_trends.size())));
        m_trendGrid->layout()->addWidget(m_trends.last());
        m_trendGroup->addFigure(m_trends.last()->temperatureLabel());
    }
    // Tiles beyond the current trends are hidden and keep their last content: with six tiles and
    // four trends, tiles 4 and 5 disappear until a longer list returns.
    for (int i = 0; i < m_trends.size(); ++i) {
        const bool shown = i < trends.size();
        if (shown) {
            const NtcTrend &trend = trends.at(i);
            // The label is looked up by the trend's own sensor index, not by the tile's position,
            // as the two need not agree. value() gives an empty label for an index outside the
            // list instead of failing.
            m_trends[i]->setTrend(trend, labels.value(trend.sensorIndex()), l10n);
        }
        setShown(m_trends[i], shown);
    }

    m_calibrationNote->setText(l10n.text(QStringLiteral("calibration_note")));
}

void HistoryTrendsPanel::setTrendSeries(const TrendSeriesSet &series, PatientPostureMode postureMode,
                                        const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    // Written before the key is compared, so the heading is up to date even when the charts are
    // left as they are.
    m_chartHeading->setText(l10n.text(QStringLiteral("trend_charts")));
    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);

    qsizetype pointCount = series.peakPressure.size() + series.leftSharePercent.size();
    for (const TrendPoints &points : series.temperatures)
        pointCount += points.size();
    // Stands in for a comparison of all points: the time span, the point count, the sensor labels
    // and one translated word, which brings the language into the key. A span from 0 to 600 with
    // 120 points starts as "0.000000|600.000000|120|", and a missing range counts as 0 to 0. The
    // posture mode enters through the labels. Anything else that should cause a redraw has to be
    // added here.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(series.range ? series.range->first : 0.0, 0, 'f', 6)
                            .arg(series.range ? series.range->second : 0.0, 0, 'f', 6)
                            .arg(pointCount)
                            .arg(labels.join(QLatin1Char('|')))
                            .arg(l10n.text(QStringLiteral("chart_peak")));
    if (key == m_chartKey)
        return;
    m_chartKey = key;

    const auto whole = [](double value) { return formatWholeNumber(value); };
    m_charts[0]->setTitle(l10n.text(QStringLiteral("chart_pressure")));
    m_charts[0]->setLines({{l10n.text(QStringLiteral("chart_peak")), palette.orange,
                            series.peakPressure, whole},
                           {l10n.text(QStringLiteral("chart_mean")), palette.cyan,
                            series.meanPressure, whole}},
                          series.range);

    m_charts[1]->setTitle(l10n.text(QStringLiteral("load_balance")));
    // The formatter holds its own copy of l10n, because the chart may call it after this method
    // has returned and the reference passed in may be gone by then. For a left share of 62.4 it
    // formats 62.4 and 37.6.
    m_charts[1]->setLines({{l10n.text(QStringLiteral("chart_left_share")), palette.primary,
                            series.leftSharePercent,
                            [l10n](double left) {
                                // The right share is the rest; each is rounded on its own.
                                return l10n.text(QStringLiteral("balance_value"),
                                                 {{QStringLiteral("left"), formatWholeNumber(left)},
                                                  {QStringLiteral("right"),
                                                   formatWholeNumber(100.0 - left)}});
                            }}},
                          series.range);

    QList<ChartLine> temperatureLines;
    // Label, colour and points are joined by the same index, so all three lists must keep the same
    // sensor order. A missing label leaves the line unnamed.
    for (int i = 0; i < TrendSeriesSet::temperatureSeriesCount; ++i) {
        temperatureLines.append({labels.value(i), palette.sensorSeries[static_cast<std::size_t>(i)],
                                 series.temperatures[static_cast<std::size_t>(i)],
                                 [](double value) { return formatTemperature(value); }});
    }
    m_charts[2]->setTitle(l10n.text(QStringLiteral("chart_temperatures")));
    m_charts[2]->setLines(temperatureLines, series.range);
    for (TrendChart *chart : m_charts)
        chart->setDescription(l10n.text(QStringLiteral("a11y_trend_chart")));
}

// Emptying the key is enough to force a redraw: a built key contains at least its separators, so
// it can never equal an empty one. Nothing is drawn here; the new colours wait for the next
// setTrendSeries.
bool HistoryTrendsPanel::event(QEvent *event)
{
    if (asThemeChange(event)) {
        // The charts take their lines' colours from the palette at the next refresh, even when
        // the history itself did not change.
        m_chartKey.clear();
        return true;
    }
    return QWidget::event(event);
}
