#pragma once

#include "models/centre_of_pressure_trail.h"
#include "models/enums.h"
#include "views/widgets/common/card_panel.h"

#include <QList>
#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class FitLabel;
class HeatmapOrientationMarks;
class InfoPill;
class MatReading;
class PressureHeatmap;
class SourceBadge;
class Theme;
class ThermalChip;

// The main picture of the dashboard: the 8 x 8 pressure matrix as coloured cells with a tooltip
// each, the colour legend, and a compact thermal summary of the six NTC sensors.
class PressureHeatmapPanel final : public CardPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PressureHeatmapPanel)

public:
    explicit PressureHeatmapPanel(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const MatReading &reading, PatientPostureMode postureMode,
                 const AppLocalizations &l10n);

    // The centre of pressure of the last 60 s of readings, as drawn over the map.
    const CentreOfPressureTrail &centreTrail() const { return m_trail; }

private:
    const Theme &m_theme;
    SourceBadge *m_sourceBadge;
    PressureHeatmap *m_heatmap;
    HeatmapOrientationMarks *m_topMarks;
    HeatmapOrientationMarks *m_bottomMarks;
    ElidedLabel *m_centreLegend;
    CentreOfPressureTrail m_trail;
    QList<FitLabel *> m_legendLabels;
    QWidget *m_thermalSummary = nullptr;
    ElidedLabel *m_thermalTitle;
    InfoPill *m_peakPill;
    InfoPill *m_countPill;
    QList<ThermalChip *> m_chips;
};
