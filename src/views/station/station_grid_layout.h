#pragma once

#include <QRect>

// Where the station's tiles go for a width: as many columns of at least minimumTileWidth as fit,
// down to one column on a phone-sized window. Pure arithmetic, so that it is tested over widths.
struct StationGridLayout
{
    static constexpr int minimumTileWidth = 214;
    static constexpr int tileHeight = 214;
    static constexpr int gap = 10;
    static constexpr int margin = 12;

    int columns = 1;
    int tileWidth = minimumTileWidth;
    int rows = 0;
    int height = 0; // the grid's whole height

    QRect tileRect(int index) const;
};

StationGridLayout stationGridLayout(int width, int beds);
