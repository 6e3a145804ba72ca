#pragma once

#include "views/widgets/rounded_box.h"

#include <QString>

class AppLocalizations;
class ElidedLabel;
class MaterialIcon;
class NtcTrend;
class Theme;

// One NTC sensor's temperature trend over the history window: its name and latest temperature,
// the trend in words, the change over the window and, for the statuses that call for attention, a
// preventive hint; the tile is tinted in the trend's colour.
class SensorTrendTile final : public RoundedBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SensorTrendTile)

public:
    // `index` names the tile ("trendTile<index>").
    SensorTrendTile(const Theme &theme, int index, QWidget *parent = nullptr);

    void setTrend(const NtcTrend &trend, const QString &sensorLabel, const AppLocalizations &l10n);
    // The temperature's line: what the keyboard walks to.
    ElidedLabel *temperatureLabel() const { return m_temperature; }

private:
    const Theme &m_theme;
    MaterialIcon *m_icon;
    ElidedLabel *m_sensor;
    ElidedLabel *m_temperature;
    ElidedLabel *m_status;
    ElidedLabel *m_change;
    ElidedLabel *m_preventive;
};
