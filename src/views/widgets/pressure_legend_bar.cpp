/*
 * Fills a pill shape with a horizontal gradient, measured from the widget's current size at each
 * paint, so a resize needs no extra handling.
 */
#include "views/widgets/pressure_legend_bar.h"

#include <QLinearGradient>
#include <QPainter>

#include <array>

PressureLegendBar::PressureLegendBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PressureLegendBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(0, 0, width(), 0);
    const std::array<QRgb, 5> stops = {0xFF0B4EA2, 0xFF00A6D6, 0xFF1EC997, 0xFFFFC857, 0xFFFF3B30};
    // Dividing by 4.0 spreads the stops evenly: index 1 lands at 0.25 and index 4 at 1.0. An
    // integer 4 would put the first four stops at 0.
    for (int i = 0; i < 5; ++i)
        gradient.setColorAt(i / 4.0, QColor::fromRgba(stops[i]));
    painter.setBrush(gradient);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
