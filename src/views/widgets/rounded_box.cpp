/*
 * Paints one styled box over the whole widget, behind its children. Every later change of style
 * goes through setBoxStyle, which repaints only on a real difference; a theme change takes that
 * path too, after its colours are translated.
 */
#include "views/widgets/rounded_box.h"

#include "views/widgets/common/theme.h"

#include <QPaintEvent>
#include <QPainter>

RoundedBox::RoundedBox(const BoxStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{}

void RoundedBox::setBoxStyle(const BoxStyle &style)
{
    // A field added to BoxStyle has to join this comparison, or a change in that field alone would
    // be dropped.
    if (style.fill == m_style.fill && style.border == m_style.border
        && style.borderWidth == m_style.borderWidth && style.radius == m_style.radius
        && style.shadow == m_style.shadow && style.shadowRoom == m_style.shadowRoom)
        return;
    m_style = style;
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), m_style);
}

bool RoundedBox::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        // The colours are changed in a copy because setBoxStyle compares with m_style: editing
        // that in place would look like no change and skip the repaint.
        BoxStyle style = m_style;
        style.fill = change->translated(style.fill, ThemeChangeEvent::ColorUse::fill);
        style.border = change->translated(style.border, ThemeChangeEvent::ColorUse::fill);
        setBoxStyle(style);
        return true;
    }
    return QWidget::event(event);
}
