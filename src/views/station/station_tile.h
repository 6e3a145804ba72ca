#pragma once

#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_texts.h"

#include <QWidget>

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

    StationTile(const Theme &theme, QWidget *parent = nullptr);
    ~StationTile() override;

    void show(const StationBedView &bed, const StationTileTexts &texts);
    const QString &bedId() const { return m_bed.id; }
    const StationTileTexts &texts() const { return m_texts; }

    // The accent of a tone: the tile's border and the chip's colour.
    static QColor toneColor(const Theme &theme, StationTone tone);

signals:
    void activated(const QString &bed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const Theme &m_theme;
    StationBedView m_bed;
    StationTileTexts m_texts;
};
