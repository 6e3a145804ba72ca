#pragma once

#include "views/widgets/rounded_box.h"

#include <QString>

class AppLocalizations;
class ElidedLabel;
class TemperatureDot;
class Theme;

// One NTC sensor in the heatmap panel's thermal summary: the coloured dot, the short label and
// the value.
class ThermalChip final : public RoundedBox
{
public:
    explicit ThermalChip(const Theme &theme, QWidget *parent = nullptr);

    void set(const QString &label, double temperature, bool valid, const AppLocalizations &l10n);

    // The figure a keyboard reaches: the value, read with the sensor's name and grade.
    QWidget *valueWidget() const;

private:
    static BoxStyle chipStyle(const Theme &theme);

    const Theme &m_theme;
    TemperatureDot *m_dot;
    ElidedLabel *m_label;
    ElidedLabel *m_value;
};
