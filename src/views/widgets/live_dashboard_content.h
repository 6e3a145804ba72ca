#pragma once

#include "models/enums.h"
#include "models/mat_reading.h"
#include "models/sensor_history.h"
#include "viewmodels/dashboard_moment.h"

#include <QWidget>

#include <optional>

class AppLocalizations;
class ClinicalLayout;
class HistoryTrendsPanel;
class SummaryGrid;
class Theme;
struct TrendSeriesSet;

// The reading area of the dashboard: the summary grid, the history and trends panel and the
// clinical layout, one below the other. It keeps its child panels and refreshes them in place for
// every published reading, so nothing above it is repainted.
class LiveDashboardContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveDashboardContent)

public:
    static constexpr int gap = 20;

    explicit LiveDashboardContent(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const LiveDashboardInput &input, const AppLocalizations &l10n);
    // The lines of the history panel's trend charts, from the live history or a recording.
    void setTrendSeries(const TrendSeriesSet &series, PatientPostureMode postureMode,
                        const AppLocalizations &l10n);

    SummaryGrid *summaryGrid() const { return m_summary; }
    HistoryTrendsPanel *historyPanel() const { return m_history; }
    ClinicalLayout *clinicalLayout() const { return m_clinical; }
    bool isDimmed() const { return m_isDimmed; }
    // What the panels show: the input of the last refresh (the live reading or a replayed one).
    const std::optional<LiveDashboardInput> &shownInput() const { return m_shown; }

signals:
    // The user picked a history window in the history panel.
    void historyWindowChanged(HistoryWindow window);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SummaryGrid *m_summary;
    HistoryTrendsPanel *m_history;
    ClinicalLayout *m_clinical;
    bool m_isDimmed = false;
    // Over the panels while dimmed; made the first time the area is dimmed.
    QWidget *m_veil = nullptr;
    std::optional<LiveDashboardInput> m_shown;
};
