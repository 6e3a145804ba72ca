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
        const QRect outer = box.adjusted(-8, -8, 8, 12).toAlignedRect();
        painter.setClipRegion(QRegion(outer).subtracted(QRegion(hidden)), Qt::IntersectClip);
    }
    // Stacked translucent outlines approximate a blur of 10 with an offset of 4: each ring adds
    // a little alpha, densest right under the box.
    constexpr int rings = 5;
    for (int i = rings; i >= 1; --i) {
        const qreal grow = i * 0.9;
        const QRectF ring
            = box.translated(0, 3.0).adjusted(-grow + 0.5, -grow + 1.5, grow - 0.5, grow);
        const QColor color(0, 0, 0, 3);
        painter.setBrush(color);
        painter.drawRoundedRect(ring, clampedRadius(ring, style.radius + grow),
                                clampedRadius(ring, style.radius + grow));
    }
    painter.restore();
}

} // namespace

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

BoxStyle outlinedSurfaceStyle(const Palette &palette, qreal radius, bool shadow)
{
    BoxStyle style;
    style.fill = palette.surface;
    style.border = palette.outline;
    style.radius = radius;
    style.shadow = shadow;
    return style;
}
