#pragma once

#include "models/enums.h"

#include <QWidget>

class AppLocalizations;
class LoadDistributionCard;
class MatReading;
class PressureHeatmapPanel;
class SmartRecommendationsPanel;
class TemperatureSection;
class Theme;
class TwoArrangementLayout;

// Whether a clinical layout `width` wide shows two columns (from 940 on) rather than one.
bool clinicalLayoutUsesTwoColumns(int width);

// The clinical panels, arranged by the width the layout itself receives. From 940 on: the
// pressure map above the temperatures on the left, the recommendations and the load card below
// them in a 370-wide column on the right, tops aligned. Below: one column of pressure map,
// recommendations, load card, temperatures.
class ClinicalLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClinicalLayout)

public:
    static constexpr int twoColumnWidth = 940;
    static constexpr int rightColumnWidth = 370;
    static constexpr int gap = 20;

    explicit ClinicalLayout(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const MatReading &reading, bool sustainedHighPressure, int highPressureStreak,
                 PatientPostureMode postureMode, const AppLocalizations &l10n);

    PressureHeatmapPanel *heatmapPanel() const { return m_heatmap; }
    SmartRecommendationsPanel *recommendationsPanel() const { return m_recommendations; }
    TemperatureSection *temperatureSection() const { return m_temperatures; }
    LoadDistributionCard *loadCard() const { return m_load; }

private:
    PressureHeatmapPanel *m_heatmap;
    SmartRecommendationsPanel *m_recommendations;
    TemperatureSection *m_temperatures;
    LoadDistributionCard *m_load;
    TwoArrangementLayout *m_layout;
};
