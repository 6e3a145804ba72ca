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
#include "views/widgets/common/selector_keys.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/rounded_box.h"
#include "views/widgets/trend_chart.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <functional>

namespace {

const QList<ColumnBreakpoint> metricBreakpoints = {{420, 2}, {860, 4}};
const QList<ColumnBreakpoint> trendBreakpoints = {{480, 2}, {920, 3}};
const QList<ColumnBreakpoint> chartBreakpoints = {{640, 2}, {1100, 3}};
constexpr int tileGap = 12;
constexpr int metricMinHeight = 82;
constexpr int trendMinHeight = 112;
constexpr int trendTintAlpha = 14;
constexpr int trendBorderAlpha = 70;
constexpr int bannerTintAlpha = 12;
constexpr int bannerBorderAlpha = 40;

constexpr std::array<HistoryWindow, 3> windows = {
    HistoryWindow::fiveMinutes, HistoryWindow::tenMinutes, HistoryWindow::fifteenMinutes};

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QString trendLabel(const AppLocalizations &l10n, TemperatureTrendStatus status)
{
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return l10n.text(QStringLiteral("trend_insufficient"));
    case TemperatureTrendStatus::stable:
        return l10n.text(QStringLiteral("trend_stable"));
    case TemperatureTrendStatus::elevated:
        return l10n.text(QStringLiteral("trend_elevated"));
    case TemperatureTrendStatus::low:
        return l10n.text(QStringLiteral("trend_low"));
    case TemperatureTrendStatus::rising:
        return l10n.text(QStringLiteral("trend_rising"));
    case TemperatureTrendStatus::dropping:
        return l10n.text(QStringLiteral("trend_dropping"));
    case TemperatureTrendStatus::rapidRise:
        return l10n.text(QStringLiteral("trend_rapid_rise"));
    case TemperatureTrendStatus::rapidDrop:
        return l10n.text(QStringLiteral("trend_rapid_drop"));
    }
    return l10n.text(QStringLiteral("trend_insufficient"));
}

QString preventiveMessage(const AppLocalizations &l10n, TemperatureTrendStatus status)
{
    switch (status) {
    case TemperatureTrendStatus::elevated:
        return l10n.text(QStringLiteral("preventive_elevated"));
    case TemperatureTrendStatus::low:
        return l10n.text(QStringLiteral("preventive_low"));
    case TemperatureTrendStatus::rapidDrop:
        return l10n.text(QStringLiteral("preventive_rapid_drop"));
    case TemperatureTrendStatus::rapidRise:
        return l10n.text(QStringLiteral("preventive_rapid_rise"));
    case TemperatureTrendStatus::insufficientData:
        return l10n.text(QStringLiteral("preventive_wait"));
    case TemperatureTrendStatus::stable:
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::dropping:
        return l10n.text(QStringLiteral("preventive_default"));
    }
    return l10n.text(QStringLiteral("preventive_default"));
}

// QWidget::setVisible lays the page out again at once, even when nothing changes.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

// Only the statuses that call for attention carry their preventive hint on the tile.
bool showsPreventiveMessage(TemperatureTrendStatus status)
{
    return status == TemperatureTrendStatus::elevated || status == TemperatureTrendStatus::low ||
        status == TemperatureTrendStatus::rapidDrop || status == TemperatureTrendStatus::rapidRise;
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

QString formatTemperatureChange(double change)
{
    // The same one-decimal rounding as every temperature on screen, without the unit.
    QString number = formatTemperature(change);
    const QString unit = QStringLiteral(" °C");
    if (number.endsWith(unit))
        number.chop(unit.size());
    return change >= 0 ? QStringLiteral("+") + number : number;
}

QString formatWholeNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("--");
    return QString::number(static_cast<qint64>(std::llround(value)));
}

QColor trendStatusColor(TemperatureTrendStatus status, const Palette &palette)
{
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return palette.secondaryText;
    case TemperatureTrendStatus::stable:
        return palette.green;
    case TemperatureTrendStatus::elevated:
    case TemperatureTrendStatus::rapidRise:
        return palette.orange;
    case TemperatureTrendStatus::low:
    case TemperatureTrendStatus::rapidDrop:
        return palette.primary;
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::dropping:
        return palette.cyan;
    }
    return palette.secondaryText;
}

QString trendStatusIcon(TemperatureTrendStatus status)
{
    switch (status) {
    case TemperatureTrendStatus::insufficientData:
        return QStringLiteral("hourglass_empty");
    case TemperatureTrendStatus::stable:
        return QStringLiteral("trending_flat");
    case TemperatureTrendStatus::elevated:
        return QStringLiteral("thermostat");
    case TemperatureTrendStatus::low:
        return QStringLiteral("ac_unit");
    case TemperatureTrendStatus::rising:
    case TemperatureTrendStatus::rapidRise:
        return QStringLiteral("trending_up");
    case TemperatureTrendStatus::dropping:
    case TemperatureTrendStatus::rapidDrop:
        return QStringLiteral("trending_down");
    }
    return QStringLiteral("hourglass_empty");
}

// The compact segmented selector of the history window: three segments, one always selected,
// without a check mark. Arrow keys move the selection when it has focus.
class WindowSelector final : public QWidget
{
public:
    static constexpr int segmentHeight = 32;
    static constexpr int labelBoxWidth = 48;
    static constexpr int segmentPadding = 12;

    WindowSelector(const Theme &theme, std::function<void(HistoryWindow)> onChosen,
                   QWidget *parent = nullptr)
        : QWidget(parent)
        , m_theme(theme)
        , m_onChosen(std::move(onChosen))
    {
        setFont(theme.font(Theme::labelLarge));
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setProperty("selectedWindow", static_cast<int>(m_selected));
    }

    HistoryWindow selected() const { return m_selected; }

    void setSelected(HistoryWindow window)
    {
        if (window == m_selected)
            return;
        m_selected = window;
        setProperty("selectedWindow", static_cast<int>(window));
        update();
    }

    QSize sizeHint() const override
    {
        return {int(windows.size()) * segmentWidth() + 2, segmentHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Centre of segment `index`, for pointing at it.
    QPoint segmentCentre(int index) const { return segmentRect(index).center().toPoint(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        for (int i = 0; i < int(windows.size()); ++i) {
            if (segmentRect(i).contains(event->position()))
                choose(windows[i]);
        }
    }

    // Left and Right step through the windows and stop at either end.
    void keyPressEvent(QKeyEvent *event) override
    {
        const std::optional<int> target = selectorKeyTarget(
            event->key(), static_cast<int>(m_selected), int(windows.size()));
        if (target)
            choose(windows[size_t(*target)]);
        else
            QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const Palette &palette = m_theme.palette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = outline.height() / 2.0;
        QPainterPath shape;
        shape.addRoundedRect(outline, radius, radius);

        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(rect(), palette.surface);
        painter.fillRect(segmentRect(static_cast<int>(m_selected)), withAlpha(palette.primary, 30));
        painter.restore();

        QPen border(palette.secondaryText.lighter(150), 1);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        for (int i = 1; i < int(windows.size()); ++i) {
            const qreal x = segmentRect(i).left();
            painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
        }

        for (int i = 0; i < int(windows.size()); ++i) {
            const bool selected = windows[i] == m_selected;
            painter.setPen(selected ? palette.primary : palette.text);
            QFont segmentFont = font();
            segmentFont.setWeight(selected ? QFont::Bold : QFont::Medium);
            painter.setFont(segmentFont);
            QRectF box(0, 0, labelBoxWidth, segmentRect(i).height());
            box.moveCenter(segmentRect(i).center());
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label(windows[i]));
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette.primary, 2));
            painter.drawPath(shape);
        }
    }

private:
    static int segmentWidth() { return labelBoxWidth + 2 * segmentPadding; }

    QRectF segmentRect(int index) const
    {
        const qreal width = (this->width() - 2.0) / windows.size();
        return {1.0 + index * width, 0, width, qreal(height())};
    }

    void choose(HistoryWindow window)
    {
        // Choosing the window already shown changes nothing; the selection is never emptied.
        if (window == m_selected)
            return;
        setSelected(window);
        if (m_onChosen)
            m_onChosen(window);
    }

    const Theme &m_theme;
    std::function<void(HistoryWindow)> m_onChosen;
    HistoryWindow m_selected = HistoryWindow::fiveMinutes;
};

HistoryTrendsPanel::HistoryTrendsPanel(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
{
    const Palette &palette = theme.palette();
    QVBoxLayout *column = contentLayout();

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
    for (int i = 0; i < 4; ++i) {
        m_metrics.append(makeMetricTile(i));
        metricLayout->addWidget(m_metrics.last().box);
    }
    column->addWidget(metrics);
    // The window's four figures are one Tab stop, walked with the arrow keys; so are the
    // sensors' trend tiles below (one group each: the charts lie between them).
    QList<QWidget *> metricFigures;
    for (const MetricTile &tile : std::as_const(m_metrics))
        metricFigures << tile.value;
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
    for (int i = 0; i < 3; ++i) {
        auto *chart = new TrendChart(theme);
        chart->setObjectName(QStringLiteral("trendChart%1").arg(i));
        chartLayout->addWidget(chart);
        m_charts.append(chart);
    }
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
    m_trendGroup = new FigureGroup(m_trendGrid, {}, theme);
    column->addSpacing(16);

    QFont noteFont = theme.font(Theme::bodySmall);
    noteFont.setItalic(true);
    m_calibrationNote = new ElidedLabel(QString(), noteFont, palette.secondaryText, 6);
    m_calibrationNote->setObjectName(QStringLiteral("calibrationNote"));
    column->addWidget(m_calibrationNote);
}

HistoryTrendsPanel::MetricTile HistoryTrendsPanel::makeMetricTile(int index)
{
    const Palette &palette = m_theme.palette();
    MetricTile tile;
    BoxStyle style;
    style.fill = palette.pageBackground;
    style.border = palette.outline;
    style.radius = 16;
    tile.box = new RoundedBox(style);
    tile.box->setObjectName(QStringLiteral("windowMetric%1").arg(index));
    auto *row = new QHBoxLayout(tile.box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    tile.icon = new MaterialIcon(m_theme, QString(), 22, palette.secondaryText);
    row->addWidget(tile.icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    tile.value = new ElidedLabel(QString(), m_theme.font(Theme::titleMedium, QFont::ExtraBold),
                                 palette.text, 2);
    tile.value->setObjectName(QStringLiteral("metricValue"));
    tile.label = new ElidedLabel(QString(), m_theme.font(Theme::bodySmall, QFont::DemiBold),
                                 palette.secondaryText, 2);
    tile.label->setObjectName(QStringLiteral("metricLabel"));
    column->addStretch(1);
    column->addWidget(tile.value);
    column->addWidget(tile.label);
    column->addStretch(1);
    row->addLayout(column, 1);
    return tile;
}

HistoryTrendsPanel::TrendTile HistoryTrendsPanel::makeTrendTile(int index)
{
    const Palette &palette = m_theme.palette();
    TrendTile tile;
    BoxStyle style;
    style.radius = 16;
    tile.box = new RoundedBox(style);
    tile.box->setObjectName(QStringLiteral("trendTile%1").arg(index));
    auto *column = new QVBoxLayout(tile.box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    tile.icon = new MaterialIcon(m_theme, QString(), 20, palette.secondaryText);
    tile.sensor =
        new ElidedLabel(QString(), m_theme.font(Theme::labelLarge, QFont::Bold), palette.text, 1);
    tile.sensor->setObjectName(QStringLiteral("trendSensor"));
    tile.temperature = new ElidedLabel(QString(), m_theme.font(Theme::labelLarge, QFont::Bold),
                                       palette.secondaryText, 1);
    tile.temperature->setObjectName(QStringLiteral("trendTemperature"));
    tile.temperature->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(tile.icon, 0, Qt::AlignVCenter);
    top->addWidget(tile.sensor, 1, Qt::AlignVCenter);
    top->addWidget(tile.temperature, 0, Qt::AlignVCenter);
    column->addLayout(top);

    tile.status = new ElidedLabel(QString(), m_theme.font(Theme::labelLarge, QFont::DemiBold),
                                  palette.secondaryText, 2);
    tile.status->setObjectName(QStringLiteral("trendStatus"));
    column->addWidget(tile.status);
    tile.change =
        new ElidedLabel(QString(), m_theme.font(Theme::bodySmall), palette.secondaryText, 1);
    tile.change->setObjectName(QStringLiteral("trendChange"));
    column->addWidget(tile.change);
    tile.preventive =
        new ElidedLabel(QString(), m_theme.font(Theme::bodySmall), palette.secondaryText, 2);
    tile.preventive->setObjectName(QStringLiteral("trendPreventive"));
    column->addWidget(tile.preventive);
    column->addStretch(1);
    return tile;
}

void HistoryTrendsPanel::setTrendTile(TrendTile &tile, const NtcTrend &trend,
                                      const QString &sensorLabel, const AppLocalizations &l10n)
{
    const TemperatureTrendStatus status = trend.status();
    const QColor color = trendStatusColor(status, m_theme.palette());
    BoxStyle style = tile.box->boxStyle();
    style.fill = withAlpha(color, trendTintAlpha);
    style.border = withAlpha(color, trendBorderAlpha);
    tile.box->setBoxStyle(style);

    tile.icon->setName(trendStatusIcon(status));
    tile.icon->setColor(color);
    tile.sensor->setText(sensorLabel);
    tile.temperature->setText(trend.latestTemperature()
                                  ? formatTemperature(*trend.latestTemperature())
                                  : QStringLiteral("--"));
    // Small text on the tile's tint of the same colour: the darker text tone keeps it readable.
    const QColor textColor = m_theme.palette().textTone(color);
    tile.temperature->setColor(textColor);
    tile.status->setText(trendLabel(l10n, status));
    tile.status->setColor(textColor);
    // The tile's colour says the trend: the temperature is read with its grade and the trend.
    const QString latest = trend.latestTemperature()
                               ? temperatureInWords(*trend.latestTemperature(), true, l10n)
                               : l10n.text(QStringLiteral("no_reading"));
    setAccessibleValue(tile.temperature, sensorLabel,
                       latest + QStringLiteral(", ") + tile.status->text());

    // The optional lines stay in place and are emptied rather than hidden: showing or hiding a
    // widget lays the whole page out again at once, which a refresh for every reading avoids.
    const std::optional<double> change = trend.temperatureChange();
    const QString changeText
        = change ? l10n.text(QStringLiteral("temperature_change"),
                             {{QStringLiteral("change"), formatTemperatureChange(*change)}})
                 : QString();
    tile.change->setText(changeText);
    if (!changeText.isEmpty()) {
        setAccessibleValue(tile.change, sensorLabel, changeText);
    } else if (isAccessibleValue(tile.change)) {
        // An empty line is not read out: it loses the name it had while it showed a change.
        markFixedText(tile.change);
        tile.change->setAccessibleName(QString());
        tile.change->setAccessibleDescription(QString());
    }
    tile.preventive->setText(showsPreventiveMessage(status) ? preventiveMessage(l10n, status)
                                                            : QString());
}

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

    if (!summary.isWindowComplete()) {
        const bool anySample =
            summary.pressureSampleCount() > 0 || summary.temperatureSampleCount() > 0;
        m_bannerText->setText(l10n.text(anySample ? QStringLiteral("history_incomplete")
                                                  : QStringLiteral("history_waiting")));
    }
    setShown(m_bannerSlot, !summary.isWindowComplete());

    const std::optional<int> zone = summary.persistentZoneIndex();
    const QString zoneText = zone ? l10n.text(QStringLiteral("row_column"),
                                              {{QStringLiteral("row"), *zone / 8 + 1},
                                               {QStringLiteral("column"), *zone % 8 + 1}})
                                  : l10n.text(QStringLiteral("no_persistent_load"));
    struct Metric
    {
        const char *icon;
        const char *labelKey;
        QString value;
        QString spoken; // the figure in words, for assistive technology
        QColor accent;
    };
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
        MetricTile &tile = m_metrics[i];
        tile.icon->setName(QString::fromLatin1(metrics[i].icon));
        tile.icon->setColor(metrics[i].accent);
        tile.value->setText(metrics[i].value);
        tile.label->setText(l10n.text(QString::fromLatin1(metrics[i].labelKey)));
        setAccessibleValue(tile.value, tile.label->text(), metrics[i].spoken);
    }

    setAccessibleValue(m_metricPanel, l10n.text(QStringLiteral("a11y_history_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    m_trendHeading->setText(l10n.text(QStringLiteral("trend_by_sensor")));
    setAccessibleValue(m_trendGrid, l10n.text(QStringLiteral("a11y_trend_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);
    const QList<NtcTrend> &trends = summary.ntcTrends();
    while (m_trends.size() < trends.size()) {
        m_trends.append(makeTrendTile(int(m_trends.size())));
        m_trendGrid->layout()->addWidget(m_trends.last().box);
        m_trendGroup->addFigure(m_trends.last().temperature);
    }
    for (int i = 0; i < m_trends.size(); ++i) {
        const bool shown = i < trends.size();
        if (shown) {
            const NtcTrend &trend = trends.at(i);
            setTrendTile(m_trends[i], trend, labels.value(trend.sensorIndex()), l10n);
        }
        setShown(m_trends[i].box, shown);
    }

    m_calibrationNote->setText(l10n.text(QStringLiteral("calibration_note")));
}

void HistoryTrendsPanel::setTrendSeries(const TrendSeriesSet &series, PatientPostureMode postureMode,
                                        const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    m_chartHeading->setText(l10n.text(QStringLiteral("trend_charts")));
    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);

    qsizetype pointCount = series.peakPressure.size() + series.leftSharePercent.size();
    for (const TrendPoints &points : series.temperatures)
        pointCount += points.size();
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
