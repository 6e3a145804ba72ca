#include "views/widgets/common/box_painter.h"

#include "views/widgets/common/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

qreal clampedRadius(const QRectF &box, qreal radius)
{
    return std::max<qreal>(0.0, std::min({radius, box.width() / 2.0, box.height() / 2.0}));
}

// The part of `box` that its opaque fill covers completely whatever the radius: the box without
// its rounded corners, shrunk to whole pixels and by one more so that no antialiased edge pixel
// lies inside even on a scaled (high density) screen. Empty when the fill shows what is below or
// when the painter's transform does not keep pixels aligned.
QRect opaqueCore(const QPainter &painter, const QRectF &box, qreal radius, const QColor &fill)
{
    if (fill.alpha() != 255 || painter.transform().type() > QTransform::TxTranslate)
        return {};
    const QPointF offset(painter.transform().dx(), painter.transform().dy());
    if (offset.x() != std::floor(offset.x()) || offset.y() != std::floor(offset.y()))
        return {};
    // The rounded corners leave the band `radius` deep along each side partly uncovered; the
    // cross of the two inner bands is solid. The wider arm of the cross is enough to keep the
    // shadow's costly interior off the raster.
    const QRectF solid = box.width() >= box.height() ? box.adjusted(radius, 0, -radius, 0)
                                                     : box.adjusted(0, radius, 0, -radius);
    const QRect pixels(
        QPoint(int(std::ceil(solid.left())), int(std::ceil(solid.top()))),
        QPoint(int(std::floor(solid.right())) - 1, int(std::floor(solid.bottom())) - 1));
    const QRect inside = pixels.adjusted(1, 1, -1, -1);
    return inside.isValid() ? inside : QRect();
}

void paintShadow(QPainter &painter, const QRectF &box, const BoxStyle &style, qreal radius)
{
    painter.save();
    // The rings are large translucent areas, but the opaque fill painted over them hides all of
    // them inside the box: leaving that part out of the rings saves most of their cost and
    // changes no pixel.
    const QRect hidden = opaqueCore(painter, box, radius, style.fill);
    if (!hidden.isEmpty()) {
        const QRect outer = box.marginsAdded(QMarginsF(style.shadowRoom)).toAlignedRect();
        painter.setClipRegion(QRegion(outer).subtracted(QRegion(hidden)), Qt::IntersectClip);
    }
    // Stacked translucent rings approximate a blur of 10 with an offset of 4: each ring adds a
    // little alpha, densest right under the box, and the outermost ends on the room's edge.
    painter.setBrush(QColor(0, 0, 0, 3));
    for (const ShadowRing &ring : shadowRings(box, style.radius, style.shadowRoom))
        painter.drawRoundedRect(ring.rect, ring.radius, ring.radius);
    painter.restore();
}

} // namespace

QList<ShadowRing> shadowRings(const QRectF &box, qreal radius, const QMargins &room)
{
    constexpr int rings = 5;
    // The shadow is offset downwards: its top stays inside the box (hidden by the fill) until the
    // outer rings, which reach the room's top edge.
    constexpr qreal offset = 4.0;
    QList<ShadowRing> result;
    // Each ring stops half a pixel short of the room's edge, so the last pixels the widget owns
    // hold at most a trace of the outermost ring.
    const auto reach = [](int side, qreal f) { return std::max<qreal>(0.0, side * f - 0.5); };
    for (int i = rings; i >= 1; --i) {
        const qreal f = qreal(i) / rings;
        const QRectF rect = box.adjusted(-reach(room.left(), f), offset * (1 - f) - reach(room.top(), f),
                                         reach(room.right(), f), reach(room.bottom(), f));
        const qreal grow = reach(std::max(room.left(), room.right()), f);
        result.append({rect, clampedRadius(rect, radius + grow)});
    }
    return result;
}

void paintBox(QPainter &painter, const QRectF &box, const BoxStyle &style)
{
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const qreal radius = clampedRadius(box, style.radius);
    if (style.shadow)
        paintShadow(painter, box, style, radius);

    painter.setBrush(style.fill);
    painter.drawRoundedRect(box, radius, radius);

    if (style.border.alpha() > 0 && style.borderWidth > 0) {
        const qreal half = style.borderWidth / 2.0;
        const QRectF inner = box.adjusted(half, half, -half, -half);
        const qreal innerRadius = clampedRadius(inner, style.radius - half);
        QPen pen(style.border, style.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
    painter.restore();
}

BoxStyle outlinedSurfaceStyle(const Palette &palette, qreal radius, bool shadow,
                              QMargins shadowRoom)
{
    BoxStyle style;
    style.fill = palette.surface;
    style.border = palette.outline;
    style.radius = radius;
    style.shadow = shadow;
    style.shadowRoom = shadowRoom;
    return style;
}
