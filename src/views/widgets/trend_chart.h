#pragma once

#include "views/widgets/chart_series.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class ElidedLabel;
class FlowLayout;
class QCPItemStraightLine;
class QCustomPlot;
class Theme;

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
