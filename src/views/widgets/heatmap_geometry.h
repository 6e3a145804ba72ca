#pragma once

#include <QPointF>
#include <QRectF>

struct CentreOfPressure;

// The largest side of the heatmap square, in pixels.
inline constexpr qreal heatmapMaxSide = 620;

// Geometry of the 8 x 8 heatmap square: as wide as the space allows up to 620 pixels; eight cells
// and seven 1-pixel gaps fill a row exactly.
qreal heatmapSide(qreal availableWidth);
// Rectangle of cell `index` (row index / 8 from the top, column index % 8 from the left) inside a
// square `side` wide whose top left is the origin.
QRectF heatmapCellRect(qreal side, int index);
// The cell under `position` (relative to the square's top left), or -1 in a gap or outside.
int heatmapCellAt(qreal side, QPointF position);
// Where a centre of pressure lies inside a square `side` wide: cell centres map to the centres of
// their cells, positions between them in proportion across the 1-pixel gaps.
QPointF heatmapPointForCentre(qreal side, const CentreOfPressure &centre);
