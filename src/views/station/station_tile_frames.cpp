#include "views/station/station_tile_frames.h"

const QPixmap &StationTileFrames::frame(const StationTileFrameKey &key,
                                        const std::function<void(QPixmap &)> &paint)
{
    for (const auto &[known, frame] : m_frames)
        if (known == key)
            return frame;
    // After a few resizes the old sizes are of no use: start again.
    if (m_frames.size() >= limit)
        m_frames.clear();
    QPixmap frame(key.size * key.pixelRatio);
    frame.setDevicePixelRatio(key.pixelRatio);
    paint(frame);
    m_frames.emplace_back(key, std::move(frame));
    return m_frames.back().second;
}
