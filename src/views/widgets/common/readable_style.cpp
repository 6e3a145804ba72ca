/*
 * Draws group box frames, check boxes and radio buttons itself and hands every other primitive to
 * the base style. For an indicator it first settles border, fill and mark colours from the
 * option's state, then paints the box, the focus ring and the mark in that order, each over the
 * one before.
 */
#include "views/widgets/common/readable_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

ReadableStyle::ReadableStyle()
    : QProxyStyle()
{
}

QColor ReadableStyle::borderColor(const QPalette &palette)
{
    // The Active group is named outright so that an inactive window or a disabled widget does not
    // switch the colour; drawPrimitive dims disabled indicators itself.
    return palette.color(QPalette::Active, QPalette::PlaceholderText);
}

QColor ReadableStyle::checkedFill(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor ReadableStyle::markColor(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::HighlightedText);
}

void ReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (element == PE_FrameGroupBox) {
        // The window's own colour inside, a thin line around: the notes keep their contrast.
        const QColor window = option->palette.color(QPalette::Window);
        // The painter belongs to the caller, so its pen, brush and hints are put back before
        // returning.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A window lightness under 128 counts as dark and gets a lighter line; a light one gets a
        // slightly darker line.
        painter->setPen(QPen(window.lightness() < 128 ? window.lighter(190) : window.darker(112),
                             1.0));
        painter->setBrush(window);
        // The half-pixel inset centres the 1-pixel line on a pixel row, keeping it sharp and
        // inside the rectangle.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
        return;
    }
    const bool checkBox = element == PE_IndicatorCheckBox;
    if (!checkBox && element != PE_IndicatorRadioButton) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A partly ticked box (State_NoChange) is coloured like a ticked one and differs by its mark
    // alone.
    const bool on = option->state & (State_On | State_NoChange);
    const bool enabled = option->state & State_Enabled;
    const QPalette &palette = option->palette;
    QColor border = on ? checkedFill(palette) : borderColor(palette);
    QColor fill = on ? checkedFill(palette) : palette.color(QPalette::Base);
    QColor mark = markColor(palette);
    if (!enabled) {
        // Disabled options stay visible, lighter: half way to the window colour.
        const QColor window = palette.color(QPalette::Window);
        // The plain average of each channel: 200 over a window of 100 gives 150.
        const auto half = [&window](const QColor &c) {
            return QColor((c.red() + window.red()) / 2, (c.green() + window.green()) / 2,
                          (c.blue() + window.blue()) / 2);
        };
        border = half(border);
        fill = on ? half(fill) : fill;
        mark = half(mark);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 to leave the outermost pixel for the focus ring. An 18-pixel indicator gets a
    // box 15 wide.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->setPen(QPen(border, 1.5));
    painter->setBrush(fill);
    if (checkBox)
        painter->drawRoundedRect(box, 2.5, 2.5);
    else
        painter->drawEllipse(box);
    if (option->state & State_HasFocus) {
        painter->setPen(QPen(checkedFill(palette), 1.0));
        // With the fill brush still set, the ring would paint over the box's border.
        painter->setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (checkBox)
            painter->drawRoundedRect(ring, 3.5, 3.5);
        else
            painter->drawEllipse(ring);
    }
    if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        if (!checkBox) {
            // In a box 15 wide the dot is 6 across, so its radius is 3.
            const qreal dot = box.width() * 0.4;
            painter->drawEllipse(box.center(), dot / 2, dot / 2);
        } else if (option->state & State_NoChange) {
            // A bar half the box wide and 2 high, centred.
            painter->drawRect(QRectF(box.left() + box.width() * 0.25,
                                     box.center().y() - 1, box.width() * 0.5, 2));
        } else {
            // The points are fractions of the box, so the tick scales with it: at 15 by 15 it runs
            // from (3.3, 7.8) through (6.3, 10.8) to (11.7, 4.5).
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            // The tick is an open path; a brush would fill the triangle between its ends.
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(tick);
        }
    }
    painter->restore();
}
