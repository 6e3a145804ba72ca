#pragma once

#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_texts.h"
#include "views/station/station_tile_frames.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class Theme;

// One bed at the station, painted in one go (a ward has up to a few hundred of them, repainted
// every second): label, the countdown in large figures, the state chip in words, icon and colour,
// posture, risk, data state, the last turn, a small 8x8 map, and the marks that say how far the
// tile can be trusted. A simulated or replayed bed is hatched and banded so that it can never
// pass for a live patient.
class StationTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationTile)

public:
    // The state chip's room besides its words: the icon and the padding.
    static constexpr int chipOverhead = 32;

    // `frames` is shared by the window's tiles and must outlive them; without it the tile keeps
    // its own.
    StationTile(const Theme &theme, StationTileFrames *frames = nullptr, QWidget *parent = nullptr);
    ~StationTile() override;

    // Repaints only when something the tile paints changed: a station of a few hundred beds is
    // told of every bed's map each second.
    void show(const StationBedView &bed, const StationTileTexts &texts);
    const QString &bedId() const { return m_bed.id; }
    const StationTileTexts &texts() const { return m_texts; }
    // What the tile shows now.
    const StationBedView &bed() const { return m_bed; }

    // The accent of a tone: the tile's border and the chip's colour.
    static QColor toneColor(const Theme &theme, StationTone tone);

signals:
    void activated(const QString &bed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the picture was painted for besides the bed and its texts.
    using PictureKey = StationTileFrameKey;
    // The tile but the map's cells, painted once per change into a pixmap and then copied: the tiles move
    // whenever a bed changes place in the order, and antialiased strokes and shaped text over a
    // few hundred tiles would hold the event loop for a tenth of a second each time.
    const QPixmap &picture();
    // Its background, hatching and border alone, which change with the tone only: the wide
    // antialiased strokes are the dearest part, and the map changes every second.
    void paintFrame(QPixmap &frame, const PictureKey &key) const;
    void paintContent(QPainter &painter, const QColor &accent, bool alarm);
    static QRect mapRect();
    void paintCountdown(QPainter &painter);
    QRect countdownRect() const;
    void updateAccessibleName();

    const Theme &m_theme;
    StationBedView m_bed;
    StationTileTexts m_texts;
    QPixmap m_picture;
    PictureKey m_pictureKey;
    std::unique_ptr<StationTileFrames> m_ownFrames;
    StationTileFrames *m_frames;
};
