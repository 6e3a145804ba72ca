#include "views/widgets/live_dashboard_content.h"

#include "views/widgets/clinical_layout.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/summary_grid.h"

#include "views/widgets/smart_recommendations_panel.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace {

// Old figures stay legible but visibly step back.
constexpr qreal dimmedOpacity = 0.45;

} // namespace

LiveDashboardContent::LiveDashboardContent(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_summary(new SummaryGrid(theme))
    , m_history(new HistoryTrendsPanel(theme))
    , m_clinical(new ClinicalLayout(theme))
{
    m_summary->setObjectName(QStringLiteral("summaryGrid"));
    m_history->setObjectName(QStringLiteral("historyTrendsPanel"));
    m_clinical->setObjectName(QStringLiteral("clinicalLayout"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    column->addWidget(m_summary);
    column->addWidget(m_history);
    column->addWidget(m_clinical);

    connect(m_history, &HistoryTrendsPanel::historyWindowChanged, this,
            &LiveDashboardContent::historyWindowChanged);
}

void LiveDashboardContent::refresh(const LiveDashboardInput &input, const AppLocalizations &l10n)
{
    m_shown = input;
    m_summary->refresh(input.reading, l10n, input.isReading);
    m_history->refresh(input.historySummary, input.historyWindow, input.postureMode, l10n);
    m_clinical->refresh(input.reading, input.sustainedHighPressure, input.highPressureStreak,
                        input.postureMode, l10n);
    if (!input.hasCurrentData)
        m_clinical->recommendationsPanel()->showNoCurrentData(l10n);

    // The effect exists only while dimmed: it renders the whole area off screen, which readings
    // arriving five times a second need not pay for.
    const bool dim = !input.hasCurrentData;
    if (dim != m_isDimmed) {
        m_isDimmed = dim;
        if (dim) {
            auto *effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(dimmedOpacity);
            setGraphicsEffect(effect);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
}

void LiveDashboardContent::setTrendSeries(const TrendSeriesSet &series,
                                          PatientPostureMode postureMode,
                                          const AppLocalizations &l10n)
{
    m_history->setTrendSeries(series, postureMode, l10n);
}
