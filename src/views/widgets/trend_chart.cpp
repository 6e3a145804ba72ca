#include "views/widgets/trend_chart.h"

#include "views/widgets/chart_legend_item.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/theme.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace {

QString timeText(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds)) * 1000, Qt::LocalTime)
        .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TrendChart::TrendChart(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::Bold),
                              theme.palette().text, 1))
    , m_legend(new QWidget)
    , m_legendLayout(new FlowLayout(12, 4, m_legend))
    , m_plot(new QCustomPlot)
{
    m_title->setObjectName(QStringLiteral("chartTitle"));
    m_legend->setObjectName(QStringLiteral("chartLegend"));
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    m_plot->setObjectName(QStringLiteral("chartPlot"));
    m_plot->setFixedHeight(plotHeight);
    // QCustomPlot claims to paint every pixel, but under the reading area's dimming effect its
    // buffers are composed onto an uninitialised pixmap and the chart turns dark grey; letting Qt
    // fill the background first keeps it light.
    m_plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_plot->setMouseTracking(true);
    m_plot->installEventFilter(this);
    // A queued replot coalesces the refreshes of one event-loop turn into one drawing.
    m_plot->setPlottingHint(QCP::phCacheLabels, true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_legend);
    column->addWidget(m_plot);

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("HH:mm"));
    ticker->setDateTimeSpec(Qt::LocalTime);
    ticker->setTickCount(4);
    m_plot->xAxis->setTicker(ticker);
    const QFont tickFont = theme.font(Theme::labelSmall);
    for (QCPAxis *axis : {m_plot->xAxis, m_plot->yAxis}) {
        axis->setTickLabelFont(tickFont);
        axis->setSubTickPen(Qt::NoPen);
    }
    m_plot->yAxis->ticker()->setTickCount(4);
    m_plot->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    m_plot->axisRect()->setMargins(QMargins(0, 8, 10, 0));

    m_referenceLine = new QCPItemStraightLine(m_plot);
    m_referenceLine->setVisible(false);
    m_hoverLine = new QCPItemStraightLine(m_plot);
    m_hoverLine->setVisible(false);
    applyPlotColors();
}

void TrendChart::applyPlotColors()
{
    const Palette &palette = m_theme.palette();
    m_plot->setBackground(palette.surface);
    for (QCPAxis *axis : {m_plot->xAxis, m_plot->yAxis}) {
        axis->setTickLabelColor(palette.secondaryText);
        axis->setBasePen(QPen(palette.outline));
        axis->setTickPen(QPen(palette.outline));
        axis->grid()->setPen(QPen(palette.outline, 1, Qt::DotLine));
    }
    m_referenceLine->setPen(QPen(palette.secondaryText, 1, Qt::DashLine));
    m_hoverLine->setPen(QPen(palette.secondaryText, 1));
}

bool TrendChart::event(QEvent *event)
{
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        applyPlotColors();
        // The lines keep their sensors' colours in the new palette; the legend follows.
        QList<ChartLine> lines = m_lines;
        for (ChartLine &line : lines)
            line.color = change->translated(line.color, ThemeChangeEvent::ColorUse::series);
        setLines(lines, std::nullopt, true);
        rebuildLegend(); // its text colour, even where no line changed colour
        return true;
    }
    return QWidget::event(event);
}

void TrendChart::setTitle(const QString &title)
{
    m_title->setText(title);
    // Set again with every new series: an unchanged name must not be announced as changed.
    if (m_plot->accessibleName() != title)
        m_plot->setAccessibleName(title);
}

void TrendChart::setDescription(const QString &description)
{
    if (m_plot->accessibleDescription() != description)
        m_plot->setAccessibleDescription(description);
}

void TrendChart::setValueAxis(const ChartValueAxis &axis)
{
    m_axis = axis;
    m_referenceLine->setVisible(axis.reference.has_value());
    if (axis.reference) {
        m_referenceLine->point1->setCoords(0, *axis.reference);
        m_referenceLine->point2->setCoords(1, *axis.reference);
    }
    fitValueAxis();
}

void TrendChart::setLines(const QList<ChartLine> &lines,
                          std::optional<std::pair<double, double>> range, bool replotNow)
{
    const bool namesChanged = lines.size() != m_lines.size()
        || !std::equal(lines.begin(), lines.end(), m_lines.begin(),
                       [](const ChartLine &a, const ChartLine &b) {
                           return a.name == b.name && a.color == b.color;
                       });
    m_lines = lines;

    while (m_plot->graphCount() > lines.size())
        m_plot->removeGraph(m_plot->graphCount() - 1);
    while (m_plot->graphCount() < lines.size())
        m_plot->addGraph();
    for (int i = 0; i < lines.size(); ++i) {
        QCPGraph *graph = m_plot->graph(i);
        // A one-pixel cosmetic pen takes the raster engine's fast line path; a wider one is
        // stroked as a filled outline, which costs dozens of times more on noisy lines.
        QPen pen(lines[i].color, 1);
        pen.setCosmetic(true);
        graph->setPen(pen);
        graph->setAdaptiveSampling(true);
        QVector<QCPGraphData> data;
        data.reserve(lines[i].points.size());
        for (const TrendPoint &point : lines[i].points)
            data.append(QCPGraphData(point.seconds, point.value));
        graph->data()->set(data, true);
    }
    // The hover looks for samples within about one sampling step.
    m_sampleSpacing = 1.0;
    if (!lines.isEmpty() && lines.first().points.size() > 1) {
        const TrendPoints &points = lines.first().points;
        m_sampleSpacing = std::max(1.0, (points.last().seconds - points.first().seconds)
                                            / double(points.size() - 1));
    }

    if (range)
        m_plot->xAxis->setRange(range->first, range->second);
    auto ticker = m_plot->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    if (ticker && range) {
        // Short spans read best with seconds; long ones with hours and minutes only.
        ticker->setDateTimeFormat(range->second - range->first <= 120 ? QStringLiteral("HH:mm:ss")
                                                                      : QStringLiteral("HH:mm"));
    }
    fitValueAxis();
    if (namesChanged)
        rebuildLegend();
    if (replotNow)
        replotWhenSized();
}

void TrendChart::replotWhenSized()
{
    // A plot that has not been given its size yet (a chart built before its window is shown)
    // draws itself when the size comes: drawing it now would be thrown away.
    if (!m_plot->testAttribute(Qt::WA_PendingResizeEvent))
        m_plot->replot();
}

void TrendChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A shown chart's plot was given its width before this and drew itself at it (see
    // eventFilter). At the first show the chart comes first: the plot draws itself when its own
    // size arrives, with the labels set here, so there is nothing to draw now.
    if (fitTickCount(width()) && !m_plot->testAttribute(Qt::WA_PendingResizeEvent))
        m_plot->replot(QCustomPlot::rpQueuedReplot);
}

bool TrendChart::fitTickCount(int chartWidth)
{
    // About one time label per 90 pixels, so that labels never run into each other.
    const int ticks = std::max(2, chartWidth / 90);
    if (m_plot->xAxis->ticker()->tickCount() == ticks)
        return false;
    m_plot->xAxis->ticker()->setTickCount(ticks);
    return true;
}

void TrendChart::fitValueAxis()
{
    if (m_axis.fixed) {
        m_plot->yAxis->setRange(m_axis.fixed->first, m_axis.fixed->second);
        return;
    }
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const ChartLine &line : std::as_const(m_lines)) {
        for (const TrendPoint &point : line.points) {
            if (std::isfinite(point.value)) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
            }
        }
    }
    if (!std::isfinite(low)) {
        low = 0;
        high = m_axis.minimumSpan;
    }
    const double middle = (low + high) / 2;
    const double half = std::max(m_axis.minimumSpan, (high - low) * 1.2) / 2;
    m_plot->yAxis->setRange(middle - half, middle + half);
}

void TrendChart::rebuildLegend()
{
    while (QLayoutItem *item = m_legendLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont font = m_theme.font(Theme::labelMedium);
    for (const ChartLine &line : std::as_const(m_lines))
        m_legendLayout->addWidget(
            new ChartLegendItem(line.name, line.color, font, m_theme.palette().secondaryText));
}

QString TrendChart::describeAt(double seconds) const
{
    QStringList rows;
    std::optional<double> shownTime;
    for (const ChartLine &line : m_lines) {
        const qsizetype index = nearestTrendPoint(line.points, seconds, m_sampleSpacing);
        if (index < 0)
            continue;
        const TrendPoint &point = line.points.at(index);
        if (!shownTime)
            shownTime = point.seconds;
        const QString value =
            line.format ? line.format(point.value) : QString::number(point.value, 'f', 1);
        rows.append(line.name + QStringLiteral(": ") + value);
    }
    if (!shownTime)
        return {};
    rows.prepend(timeText(*shownTime));
    return rows.join(QLatin1Char('\n'));
}

bool TrendChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_plot)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        // The plot draws itself at its new size as soon as this returns: the time labels for
        // that width are set first, so that it draws once, not a second time for the labels.
        fitTickCount(static_cast<QResizeEvent *>(event)->size().width());
        return false;
    }
    if (event->type() == QEvent::Wheel
        && !m_plot->interactions().testFlag(QCP::iRangeZoom)) {
        // The plot would take every wheel event and do nothing with it; unless it zooms, the
        // wheel scrolls the page the chart sits on.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const QPointF position = move->position();
        const bool inside = m_plot->axisRect()->rect().contains(position.toPoint());
        const QString text = inside ? describeAt(m_plot->xAxis->pixelToCoord(position.x()))
                                    : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            if (m_hoverLine->visible()) {
                m_hoverLine->setVisible(false);
                m_plot->replot(QCustomPlot::rpQueuedReplot);
            }
        } else {
            const double x = m_plot->xAxis->pixelToCoord(position.x());
            m_hoverLine->point1->setCoords(x, 0);
            m_hoverLine->point2->setCoords(x, 1);
            m_hoverLine->setVisible(true);
            m_plot->replot(QCustomPlot::rpQueuedReplot);
            QToolTip::showText(move->globalPosition().toPoint(), text, m_plot);
        }
    } else if (event->type() == QEvent::Leave && m_hoverLine->visible()) {
        m_hoverLine->setVisible(false);
        QToolTip::hideText();
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    }
    return false;
}
