#pragma once

#include "core/enums.h"
#include "views/widgets/common/card_panel.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class FigureGroup;
class SensorHistorySummary;
class SensorTrendTile;
class Theme;
class TrendChart;
class WindowMetricTile;
class WindowSelector;
struct TrendSeriesSet;

// Column count of the four window metrics for the width they receive: 1 below 420, 2 below 860,
// else 4.
int historyMetricColumns(int width);
// Column count of the six trend tiles: 1 below 480, 2 below 920, else 3.
int historyTrendColumns(int width);
// Column count of the three trend charts: 1 below 640, 2 below 1100, else 3.
int historyChartColumns(int width);

// The history summary for the selected window: a window selector, a notice while the window is
// not yet covered, four pressure figures, one trend tile per NTC sensor and a calibration note.
class HistoryTrendsPanel final : public CardPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryTrendsPanel)

public:
    explicit HistoryTrendsPanel(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const SensorHistorySummary &summary, HistoryWindow window,
                 PatientPostureMode postureMode, const AppLocalizations &l10n);
    // The trend charts: peak and mean pressure, left/right balance and the five clinical
    // temperatures. Draws again only when the lines or their labels changed, so refreshes between
    // two stored history entries cost nothing.
    void setTrendSeries(const TrendSeriesSet &series, PatientPostureMode postureMode,
                        const AppLocalizations &l10n);

    const QList<TrendChart *> &charts() const { return m_charts; }

signals:
    // The user picked a window other than the one shown.
    void historyWindowChanged(HistoryWindow window);

protected:
    bool event(QEvent *event) override;

private:
    const Theme &m_theme;
    WindowSelector *m_selector;
    QWidget *m_bannerSlot;
    ElidedLabel *m_bannerText;
    QList<WindowMetricTile *> m_metrics;
    QWidget *m_metricPanel = nullptr;
    // The trend tiles' keyboard group: tiles are made as sensors first appear.
    FigureGroup *m_trendGroup = nullptr;
    ElidedLabel *m_trendHeading;
    QWidget *m_trendGrid;
    QList<SensorTrendTile *> m_trends;
    ElidedLabel *m_calibrationNote;
    ElidedLabel *m_chartHeading;
    QList<TrendChart *> m_charts;
    // What the charts show now: the time span, the number of points and the labels.
    QString m_chartKey;
};
