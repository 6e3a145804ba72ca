#pragma once

#include "views/widgets/rounded_box.h"

#include <QColor>
#include <QString>

class ElidedLabel;
class MaterialIcon;
class Theme;

// One of the history window's four figures: an icon in the figure's accent, the figure and what
// it is, on a rounded tile.
class WindowMetricTile final : public RoundedBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowMetricTile)

public:
    // `index` names the tile ("windowMetric<index>").
    WindowMetricTile(const Theme &theme, int index, QWidget *parent = nullptr);

    // `spoken` is the figure in words, for assistive technology.
    void setFigure(const QString &icon, const QColor &accent, const QString &value,
                   const QString &label, const QString &spoken);
    // The figure's line: what the keyboard walks to.
    ElidedLabel *valueLabel() const { return m_value; }

private:
    MaterialIcon *m_icon;
    ElidedLabel *m_value;
    ElidedLabel *m_label;
};
