#pragma once

#include "services/history_trend_series.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class FlowLayout;
class QCPItemStraightLine;
class QCustomPlot;
class Theme;

// One line of a trend chart: its name in the legend and the hover text, its colour, its points
// (oldest first, NaN values are gaps) and how a value is written on hover.
struct ChartLine
{
    QString name;
    QColor color;
    TrendPoints points;
    std::function<QString(double)> format;
};

// The value axis of a chart: fixed bounds (pressures, shares) or fitted to the data with at
// least `minimumSpan` between the bounds (temperatures).
struct ChartValueAxis
{
    std::optional<std::pair<double, double>> fixed;
    double minimumSpan = 1.0;
    std::optional<double> reference; // a dashed line, e.g. the even split at 50 %
};

// Index of the point whose time is nearest to `seconds` within `maxDistance`, or -1.
qsizetype nearestTrendPoint(const TrendPoints &points, double seconds, double maxDistance);

// A titled line chart over time with its own legend, drawn by QCustomPlot. It shows whatever
// lines it is given, so the live history and a recorded session feed it alike. Hovering shows the
// time and each line's value at the nearest sample.
class TrendChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendChart)

public:
    static constexpr int plotHeight = 170;

    explicit TrendChart(const Theme &theme, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // What a screen reader says about the plot, besides its title.
    void setDescription(const QString &description);
    void setValueAxis(const ChartValueAxis &axis);
    // Replaces the lines and the time span shown; draws again at once when `replotNow`.
    void setLines(const QList<ChartLine> &lines, std::optional<std::pair<double, double>> range,
                  bool replotNow = true);

    // The hover text at a time: the time (HH:mm:ss) and one "name: value" line per line that has
    // a sample near it; empty when none has.
    QString describeAt(double seconds) const;

    QCustomPlot *plot() const { return m_plot; }
    const QList<ChartLine> &lines() const { return m_lines; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildLegend();
    void fitValueAxis();
    void replotWhenSized();
    // Sets the number of time labels for a width; true when it changed.
    bool fitTickCount(int chartWidth);

    const Theme &m_theme;
    ElidedLabel *m_title;
    QWidget *m_legend;
    FlowLayout *m_legendLayout;
    QCustomPlot *m_plot;
    QCPItemStraightLine *m_referenceLine;
    QCPItemStraightLine *m_hoverLine;
    void applyPlotColors();
    ChartValueAxis m_axis;
    QList<ChartLine> m_lines;
    double m_sampleSpacing = 1.0;
};
