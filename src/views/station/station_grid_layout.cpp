/*
 * Divides the width into equal columns and derives rows, height and tile positions from them;
 * stationGridLayout() keeps columns at 1 or more, which tileRect() relies on when it divides.
 */
#include "views/station/station_grid_layout.h"

#include <algorithm>

StationGridLayout stationGridLayout(int width, int beds)
{
    StationGridLayout layout;
    const int inner = std::max(0, width - 2 * StationGridLayout::margin);
    // The last column needs no gap after it, hence the added gap: width 700 leaves 676 inside, and
    // 686 / 224 gives 3 columns of 218.
    layout.columns = std::max(1, (inner + StationGridLayout::gap)
                                     / (StationGridLayout::minimumTileWidth + StationGridLayout::gap));
    // The columns share the width; a single column never grows narrower than the window allows.
    layout.tileWidth = std::max(1, (inner - (layout.columns - 1) * StationGridLayout::gap)
                                       / layout.columns);
    layout.rows = beds <= 0 ? 0 : (beds + layout.columns - 1) / layout.columns;
    // Three rows take 24 + 3 * 224 - 10 = 686; no rows leave the margins, 24.
    layout.height = 2 * StationGridLayout::margin
                    + std::max(0, layout.rows * (StationGridLayout::tileHeight + StationGridLayout::gap)
                                      - StationGridLayout::gap);
    return layout;
}

QRect StationGridLayout::tileRect(int index) const
{
    const int column = index % columns;
    const int row = index / columns;
    return QRect(margin + column * (tileWidth + gap), margin + row * (tileHeight + gap), tileWidth,
                 tileHeight);
}
