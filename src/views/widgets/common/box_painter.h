#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QRectF>

class QPainter;
struct Palette;

// The room a box leaves around itself inside its widget for the soft shadow (the shadow falls
// 4 below the box and fades within a few pixels; a widget cannot paint outside its own rectangle).
constexpr QMargins cardShadowMargins{2, 1, 2, 6};
constexpr QMargins pillShadowMargins{1, 0, 1, 4};

// How a painted box looks: fill, outline and an optional soft shadow below it.
struct BoxStyle
{
    QColor fill = Qt::white;
    QColor border = Qt::transparent;
    qreal borderWidth = 1.0;
    qreal radius = 20.0;
    bool shadow = false;
    // The room around the box the shadow may use; it fades out exactly at its edge, so the
    // widget's own edge never cuts it into a visible straight line.
    QMargins shadowRoom = cardShadowMargins;
};

// Paints a rounded box: the shadow (0x0D000000, 4 downwards, blurred) as a few translucent
// rounded rectangles, then the fill and a border drawn inside `box`. A radius larger than half the
// shorter side gives fully rounded ends.
void paintBox(QPainter &painter, const QRectF &box, const BoxStyle &style);

// The white box with the outline colour that cards, pills and panels share.
BoxStyle outlinedSurfaceStyle(const Palette &palette, qreal radius, bool shadow,
                              QMargins shadowRoom = cardShadowMargins);

// The rings that draw the soft shadow of `box`, outermost first: each a rounded rectangle filled
// with a little black. The outermost ring ends half a pixel inside `room` around the box.
struct ShadowRing
{
    QRectF rect;
    qreal radius = 0;
};
QList<ShadowRing> shadowRings(const QRectF &box, qreal radius, const QMargins &room);
