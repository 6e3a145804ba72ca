/*
 * Draws a legend entry as a short coloured stroke followed by its name, at a fixed size measured
 * from the text. The size hint and the painter share the swatch constants, so the text starts
 * where the measurement assumed.
 */
#include "views/widgets/chart_legend_item.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr int swatchWidth = 14;
constexpr int swatchGap = 6;

} // namespace

ChartLegendItem::ChartLegendItem(const QString &name, const QColor &color, const QFont &font,
                                 const QColor &textColor)
    : m_name(name)
    , m_color(color)
    , m_textColor(textColor)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChartLegendItem::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so the last glyph is not clipped: a name 40.3 wide gives 14 + 6 + 40.3 = 60.3,
    // hence 61.
    return {int(std::ceil(swatchWidth + swatchGap + metrics.horizontalAdvance(m_name))),
            int(std::ceil(metrics.height()))};
}

void ChartLegendItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    painter.setPen(QPen(m_color, 3, Qt::SolidLine, Qt::RoundCap));
    // The round caps of a 3-wide pen add 1.5 at each end, so the stroke covers exactly 0 to 14.
    painter.drawLine(QPointF(1.5, middle), QPointF(swatchWidth - 1.5, middle));
    painter.setPen(m_textColor);
    painter.drawText(QRectF(swatchWidth + swatchGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_name);
}
