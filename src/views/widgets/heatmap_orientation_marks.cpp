/*
 * Draws three texts in one row across a band as wide as the heatmap square, centred in the widget.
 * setTexts only stores the texts and asks for a repaint; paintEvent works out band and font size
 * from the current width each time, so a resize needs no further call.
 */
#include "views/widgets/heatmap_orientation_marks.h"

#include "views/widgets/common/theme.h"
#include "views/widgets/heatmap_geometry.h"

#include <QFontMetricsF>
#include <QPainter>

HeatmapOrientationMarks::HeatmapOrientationMarks(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeatmapOrientationMarks::setTexts(const QString &left, const QString &centre,
                                       const QString &right)
{
    if (m_left == left && m_centre == centre && m_right == right)
        return;
    m_left = left;
    m_centre = centre;
    m_right = right;
    setProperty("marks", QStringList{left, centre, right});
    update();
}

void HeatmapOrientationMarks::paintEvent(QPaintEvent *)
{
    const qreal side = heatmapSide(width());
    const QRectF band((width() - side) / 2.0, 0, side, height());
    QFont font = m_theme.font(Theme::labelMedium, QFont::Bold);
    const auto totalWidth = [&](const QFont &f) {
        const QFontMetricsF metrics(f);
        return metrics.horizontalAdvance(m_left) + metrics.horizontalAdvance(m_centre)
               + metrics.horizontalAdvance(m_right) + 24;
    };
    // Takes one pixel off at a time until the texts plus 24 pixels of spacing fit the band. At 7
    // pixels it stops, and texts still too wide are drawn at that size.
    while (font.pixelSize() > 7 && totalWidth(font) > band.width())
        font.setPixelSize(font.pixelSize() - 1);
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(m_theme.palette().secondaryText);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, m_left);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_centre);
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, m_right);
}
