/*
 * Converts between heat map pixels, cell indexes and centimetres on the mat, for an 8 x 8 grid
 * with 1-pixel gaps. The functions share one layout, so drawing, hit testing and the centre marker
 * agree only while their cell size formulas match.
 */
#include "views/widgets/heatmap_geometry.h"

#include "models/load_metrics.h"

#include <algorithm>

namespace {

constexpr int gridSize = 8;
constexpr qreal cellGap = 1;

} // namespace

qreal heatmapSide(qreal availableWidth)
{
    return std::clamp<qreal>(availableWidth, 0, heatmapMaxSide);
}

QRectF heatmapCellRect(qreal side, int index)
{
    // Seven gaps lie between eight cells: a side of 407 gives (407 - 7) / 8 = 50, and index 10
    // starts at x = 102, y = 51. A side below 7 gives empty cells, not negative ones.
    const qreal cell = std::max<qreal>(0, (side - (gridSize - 1) * cellGap) / gridSize);
    const int row = index / gridSize;
    const int column = index % gridSize;
    return {column * (cell + cellGap), row * (cell + cellGap), cell, cell};
}

int heatmapCellAt(qreal side, QPointF position)
{
    if (position.x() < 0 || position.y() < 0 || position.x() >= side || position.y() >= side)
        return -1;
    const qreal cell = (side - (gridSize - 1) * cellGap) / gridSize;
    if (cell <= 0)
        return -1;
    const qreal pitch = cell + cellGap;
    // Side 407 has a pitch of 51, so x = 60 falls in column 1; the minimum keeps the index inside
    // the grid.
    const int column = std::min(gridSize - 1, static_cast<int>(position.x() / pitch));
    const int row = std::min(gridSize - 1, static_cast<int>(position.y() / pitch));
    // The 1-pixel gaps between cells belong to no cell.
    if (position.x() - column * pitch >= cell || position.y() - row * pitch >= cell)
        return -1;
    return row * gridSize + column;
}

QPointF heatmapPointForCentre(qreal side, const CentreOfPressure &centre)
{
    const qreal cell = std::max<qreal>(0, (side - (gridSize - 1) * cellGap) / gridSize);
    const qreal pitch = cell + cellGap;
    // In cell units from the centre of the first cell: 2.5 cm is cell 0's centre.
    const qreal column = centre.fromLeftEdgeCm / cellSideCm - 0.5;
    const qreal row = centre.fromSacralEdgeCm / cellSideCm - 0.5;
    // Fractions are kept, so the point moves smoothly between cell centres; it is not limited to
    // the map.
    return {column * pitch + cell / 2, row * pitch + cell / 2};
}
