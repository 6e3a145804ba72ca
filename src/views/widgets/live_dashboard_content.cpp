#include "views/widgets/live_dashboard_content.h"

#include "views/widgets/clinical_layout.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/summary_grid.h"

#include "views/widgets/smart_recommendations_panel.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Old figures stay legible but visibly step back.
constexpr qreal dimmedOpacity = 0.45;

// Dims the panels under it by painting the page's background over them at the opacity the
// panels lose: showing the panels at 45 % over the page is the same picture as the page at 55 %
// over the panels. Unlike an opacity effect on the area, which renders the whole area into an
// offscreen pixmap on every paint, it costs one translucent fill of the repainted region. It
// takes no mouse events, so hovering and clicking reach the panels as before.
class DimmingVeil final : public QWidget
{
public:
    explicit DimmingVeil(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - dimmedOpacity);
        painter.fillRect(event->rect(), palette().color(QPalette::Window));
    }
};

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

    const bool dim = !input.hasCurrentData;
    if (dim != m_isDimmed) {
        m_isDimmed = dim;
        if (dim && !m_veil)
            m_veil = new DimmingVeil(this);
        if (m_veil) {
            m_veil->setGeometry(rect());
            m_veil->raise();
            m_veil->setVisible(dim);
        }
    }
}

void LiveDashboardContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_veil)
        m_veil->setGeometry(rect());
}

void LiveDashboardContent::setTrendSeries(const TrendSeriesSet &series,
                                          PatientPostureMode postureMode,
                                          const AppLocalizations &l10n)
{
    m_history->setTrendSeries(series, postureMode, l10n);
}
