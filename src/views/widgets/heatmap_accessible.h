#pragma once

#include <QRect>
#include <QString>

class AppLocalizations;
class QAccessibleInterface;
class QWidget;

// What the heat map's accessible table reads from the painted heat map.
class HeatmapCellSource
{
public:
    static constexpr int gridSize = 8;

    virtual ~HeatmapCellSource() = default;
    virtual int cellValue(int index) const = 0;
    virtual const AppLocalizations &cellLocalizations() const = 0;
    // The cell's rectangle in screen coordinates.
    virtual QRect cellScreenRect(int index) const = 0;
};

// Catalog key of the colour band a pressure value is painted in: the nearest of the five stops of
// the scale (dark blue, cyan, green, yellow, red), each named with its meaning, so that the level
// never depends on seeing the colour.
QString heatmapBandKey(int value);

// The accessible text of cell `index`: its row, column, value and colour band.
QString heatmapCellText(const HeatmapCellSource &source, int index);

// The heat map as an accessible table of 8 x 8 read-only cells. `widget` is the painted heat map
// and `source` the same object seen as its cells.
QAccessibleInterface *createHeatmapAccessible(QWidget *widget, const HeatmapCellSource *source);
