#pragma once

#include "viewmodels/ward_station_texts.h"

#include <QPixmap>
#include <QSize>

#include <functional>
#include <utility>
#include <vector>

// What a tile's frame (background, hatching and border) is painted for: the tiles of a window are
// all one size, so a few frames serve them all.
struct StationTileFrameKey
{
    QSize size;
    qreal pixelRatio = 1;
    StationTone tone = StationTone::calm;
    bool notLive = false;
    bool focus = false;
    bool operator==(const StationTileFrameKey &) const = default;
};

// The frames of one window's tiles, shared: a frame is the dearest part of a tile to paint (wide
// antialiased strokes) and changes with the tone only, and one per tile would double the tiles'
// memory (a 214 x 214 picture is 180 KiB; 200 tiles).
class StationTileFrames final
{
    Q_DISABLE_COPY_MOVE(StationTileFrames)

public:
    StationTileFrames() = default;
    // The frame for `key`, painted by `paint` the first time.
    const QPixmap &frame(const StationTileFrameKey &key,
                         const std::function<void(QPixmap &)> &paint);
    qsizetype size() const { return qsizetype(m_frames.size()); }

private:
    // Six tones, live or not, with focus or not: a handful per tile size.
    static constexpr std::size_t limit = 48;
    std::vector<std::pair<StationTileFrameKey, QPixmap>> m_frames;
};
