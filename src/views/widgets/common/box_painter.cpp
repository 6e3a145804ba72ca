#include "views/widgets/common/box_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

qreal clampedRadius(const QRectF &box, qreal radius)
{
    return std::max<qreal>(0.0, std::min({radius, box.width() / 2.0, box.height() / 2.0}));
}

} // namespace

void paintBox(QPainter &painter, const QRectF &box, const BoxStyle &style)
{
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    if (style.shadow) {
        // Stacked translucent outlines approximate a blur of 10 with an offset of 4: each ring
        // adds a little alpha, densest right under the box.
        constexpr int rings = 5;
        for (int i = rings; i >= 1; --i) {
            const qreal grow = i * 0.9;
            const QRectF ring =
                box.translated(0, 3.0).adjusted(-grow + 0.5, -grow + 1.5, grow - 0.5, grow);
            const QColor color(0, 0, 0, 3);
            painter.setBrush(color);
            painter.drawRoundedRect(ring, clampedRadius(ring, style.radius + grow),
                                    clampedRadius(ring, style.radius + grow));
        }
    }

    const qreal radius = clampedRadius(box, style.radius);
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
