/*
 * Builds the four clinical panels, places them in a layout that switches between one and two
 * columns, and passes each new reading on to them. The constructor sets the arrangement once;
 * afterwards refresh() only changes what the panels show, and the width decides the columns.
 */
#include "views/widgets/clinical_layout.h"

#include "views/widgets/common/two_arrangement_layout.h"
#include "views/widgets/load_distribution_card.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/smart_recommendations_panel.h"
#include "views/widgets/temperature_section.h"

// Uses the same threshold the constructor gives the layout, so code outside can learn the
// arrangement from a width alone.
bool clinicalLayoutUsesTwoColumns(int width)
{
    return usesRowArrangement(width, ClinicalLayout::twoColumnWidth);
}

ClinicalLayout::ClinicalLayout(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_heatmap(new PressureHeatmapPanel(theme))
    , m_recommendations(new SmartRecommendationsPanel(theme))
    , m_temperatures(new TemperatureSection(theme))
    , m_load(new LoadDistributionCard(theme))
    , m_layout(new TwoArrangementLayout(this))
{
    m_heatmap->setObjectName(QStringLiteral("pressureHeatmapPanel"));
    m_recommendations->setObjectName(QStringLiteral("smartRecommendationsPanel"));
    m_temperatures->setObjectName(QStringLiteral("temperatureSection"));
    m_load->setObjectName(QStringLiteral("loadDistributionCard"));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setBreakpoint(twoColumnWidth);
    // The order gives the column index used by addWidget: 0 is the left one, 1 the right. At the
    // breakpoint the left column gets 940 - 370 - 20 = 550.
    m_layout->setColumns({{ArrangementColumn::Sizing::flexible, 0},
                          {ArrangementColumn::Sizing::fixed, rightColumnWidth}});
    m_layout->setColumnGap(gap);
    m_layout->setItemGap(gap);
    m_layout->setStackGap(gap);
    m_layout->setRowAlignment(RowCrossAlignment::top);
    // Two columns: map above temperatures on the left, recommendations above the load card on
    // the right. One column: map, recommendations, load card, temperatures.
    m_layout->addWidget(m_heatmap, 0, 0);
    // The first number is the column, the second the place in the single column. Temperatures are
    // second on the left but last, at 3, when stacked.
    m_layout->addWidget(m_temperatures, 0, 3);
    m_layout->addWidget(m_recommendations, 1, 1);
    m_layout->addWidget(m_load, 1, 2);
}

void ClinicalLayout::refresh(const MatReading &reading, bool sustainedHighPressure,
                             int highPressureStreak, PatientPostureMode postureMode,
                             const AppLocalizations &l10n)
{
    // The panels all get the same reading, mode and language in one pass, so they never show
    // different moments side by side.
    m_heatmap->refresh(reading, postureMode, l10n);
    m_recommendations->refresh(reading, sustainedHighPressure, highPressureStreak, postureMode,
                               l10n);
    m_temperatures->refresh(reading, postureMode, l10n);
    m_load->refresh(reading, postureMode, l10n);
}
