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
    // The keyboard cursor: the cell it is on (selected), and whether the map has the focus (the
    // cell is then the focused one).
    virtual int cursorIndex() const = 0;
    virtual bool hasCursorFocus() const = 0;
};

// Tells assistive technology that the cursor is on cell `index` of `widget`'s table: focus (when
// the map has it) and selection move there, so the cell is read out.
void notifyHeatmapCursor(QWidget *widget, int index, bool focused);

// Catalog key of the colour band a pressure value is painted in: the nearest of the five stops of
// the scale (dark blue, cyan, green, yellow, red), each named with its meaning, so that the level
// never depends on seeing the colour.
QString heatmapBandKey(int value);

// The accessible text of cell `index`: its row, column, value and colour band.
QString heatmapCellText(const HeatmapCellSource &source, int index);

// The heat map as an accessible table of 8 x 8 read-only cells. `widget` is the painted heat map
// and `source` the same object seen as its cells.
QAccessibleInterface *createHeatmapAccessible(QWidget *widget, const HeatmapCellSource *source);
