/*
 * Measures and paints a chip directly from its selection, mouse and focus state. sizeHint() and
 * paintEvent() rely on the same padding, check size and gap, so a change to one must be matched in
 * the other or the label no longer fits. When the selection changes, updateGeometry() makes the
 * surrounding layout ask for the new hint.
 */
#include "views/widgets/common/choice_chip.h"

#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/material_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

ChoiceChip::ChoiceChip(const Theme &theme, const QString &text, QWidget *parent)
    : SelectorButton(parent)
    , m_theme(theme)
{
    setText(text);
    setFont(theme.font(Theme::labelMedium, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChoiceChip::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(this->text());
    // Rounded up so a fractional text width is not cut: 40.3 gives 24 + 41 = 65, and a selected
    // chip 65 + 18 + 6 = 89.
    int width = 2 * horizontalPadding + int(std::ceil(text));
    if (isSelected())
        width += checkSize + checkGap;
    return {width, chipHeight};
}

QSize ChoiceChip::minimumSizeHint() const
{
    return sizeHint();
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Palette &palette = m_theme.palette();
    BoxStyle style;
    style.radius = cornerRadius;
    QColor selectedFill = palette.cyan;
    selectedFill.setAlpha(0x26);
    style.fill = isSelected() ? selectedFill : QColor(Qt::transparent);
    style.border = palette.outline;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintBox(painter, box, style);

    // The wash goes over the box but under the check and label, which keep their full colour.
    if (underMouse() || isDown() || hasFocus()) {
        QColor wash = palette.text;
        wash.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(palette.primary, 1.5) : QPen(Qt::NoPen));
        painter.setBrush(wash);
        painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    }

    const QColor foreground = isSelected() ? palette.primary : palette.text;
    qreal x = horizontalPadding;
    if (isSelected()) {
        paintMaterialIcon(painter, m_theme,
                          QRectF(x, (height() - checkSize) / 2.0, checkSize, checkSize),
                          QStringLiteral("check"), checkSize, palette.primary);
        x += checkSize + checkGap;
    }
    painter.setFont(font());
    painter.setPen(foreground);
    // The label starts at 12, or at 12 + 18 + 6 = 36 behind a check mark.
    painter.drawText(QRectF(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
