/*
 * Draws one line of text at its natural size when it fits and scales the painter down when it does
 * not, so nothing is elided. The natural width is measured once and kept until the text or font
 * changes; the hints, scaleForWidth() and painting all use it. Scaling happens only while
 * painting, so the widget's font and its hinted height stay the same.
 */
#include "views/widgets/common/fit_label.h"

#include "views/widgets/common/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

qreal fitScale(qreal textWidth, qreal available)
{
    // Text is never enlarged, and an empty text avoids the division below.
    if (textWidth <= 0 || available >= textWidth)
        return 1.0;
    // Text 120 wide in 90 gives 0.75; a negative width gives 0 instead of a mirrored scale.
    return std::max<qreal>(0.0, available / textWidth);
}

FitLabel::FitLabel(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

FitLabel::FitLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : FitLabel(parent)
{
    m_text = text;
    m_color = color;
    setFont(font);
    setAccessibleName(text);
}

void FitLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateTextWidth();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FitLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void FitLabel::setHorizontalAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

qreal FitLabel::naturalTextWidth() const
{
    // A negative value means the text has not been measured since the last change.
    if (m_naturalWidth < 0)
        m_naturalWidth = QFontMetricsF(font()).horizontalAdvance(m_text);
    return m_naturalWidth;
}

qreal FitLabel::scaleForWidth(int width) const
{
    return fitScale(naturalTextWidth(), width);
}

QSize FitLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The spare pixel lets the text keep scale 1 at its own hint: a width of 120.3 asks for 122.
    return {int(std::ceil(naturalTextWidth())) + 1, int(std::ceil(metrics.height()))};
}

QSize FitLabel::minimumSizeHint() const
{
    // Any width is accepted because the text shrinks to it, but the height stays that of the
    // unscaled font.
    return {0, sizeHint().height()};
}

void FitLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        invalidateTextWidth();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void FitLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    const qreal textWidth = naturalTextWidth();
    const qreal scale = fitScale(textWidth, width());
    const qreal lineHeight = QFontMetricsF(font()).height();
    const qreal drawnWidth = textWidth * scale;
    qreal x = 0;
    // Aligned by the width after scaling; at 0.75 a 120-wide text occupies 90.
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - drawnWidth) / 2.0;
    else if (m_alignment & Qt::AlignRight)
        x = width() - drawnWidth;
    // Scaled about the vertical centre so a shrunken value stays on the label's middle line.
    const qreal y = (height() - lineHeight * scale) / 2.0;
    // Moving before scaling keeps x and y in widget pixels; the other order would scale the
    // offsets too.
    painter.translate(x, y);
    painter.scale(scale, scale);
    // The rectangle is in unscaled text units, with one spare unit so rounding does not clip the
    // last glyph.
    painter.drawText(QRectF(0, 0, textWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_text);
}

bool FitLabel::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        setColor(change->translated(m_color));
        return true;
    }
    return QWidget::event(event);
}
