/*
 * Paints a filled or outlined push button with an optional icon, and adds Enter and Return to the
 * keys that press it. Clicking, the pressed state and the text stay with QAbstractButton; this
 * code measures the content, tracks hovering and draws. Measuring and painting use the same theme
 * constants, so a button at its size hint shows its text uncut.
 */
#include "views/widgets/common/action_button.h"

#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/material_icon.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

ActionButton::ActionButton(const Theme &theme, Kind kind, const QString &iconName,
                           const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_kind(kind)
    , m_iconName(iconName)
{
    setText(text);
    // Both sizeHint and paintEvent read the widget's font, so it is set here once for measuring
    // and drawing.
    setFont(theme.font(Theme::labelLarge));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void ActionButton::setIconName(const QString &name)
{
    if (name == m_iconName)
        return;
    m_iconName = name;
    update();
}

QSize ActionButton::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(this->text());
    // With 24 of padding, an icon of 18, a gap of 8 and text 50.2 wide, this comes to 48 + 51 + 26
    // = 125. A filled button keeps 125; an outlined one is raised to 146.
    int width = 2 * Theme::buttonHorizontalPadding + int(std::ceil(text));
    if (!m_iconName.isEmpty())
        width += Theme::buttonIconSize + Theme::buttonIconGap;
    int height = Theme::buttonHeight;
    if (m_kind == Kind::outlined) {
        width = std::max(width, Theme::outlinedButtonMinWidth);
        height = std::max(height, Theme::outlinedButtonMinHeight);
    } else {
        width = std::max(width, 64);
    }
    return {width, height};
}

QSize ActionButton::minimumSizeHint() const
{
    // The same as the hint, so a layout does not squeeze the button until its text is cut.
    return sizeHint();
}

void ActionButton::enterEvent(QEnterEvent *event)
{
    // Kept by hand for paintEvent, which needs it to choose the wash; the base handler still runs
    // afterwards.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QColor ActionButton::textColor() const
{
    const Palette &palette = m_theme.palette();
    return m_kind == Kind::filled ? palette.onPrimary : palette.text;
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button that cannot act says so by its look, not only to assistive technology.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const Palette &palette = m_theme.palette();
    const bool filled = m_kind == Kind::filled;
    const QColor foreground = textColor();

    BoxStyle style;
    style.radius = Theme::buttonCornerRadius;
    style.fill = filled ? palette.primary : palette.surface;
    // A transparent border has alpha 0, for which paintBox skips the stroke altogether.
    style.border = filled ? QColor(Qt::transparent) : palette.outline;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintBox(painter, box, style);

    // State layers: a wash of the text colour on hover and press, as the material buttons do.
    qreal overlay = 0;
    // One wash at a time: pressed outranks hovered, which outranks focused. A focused button under
    // the pointer gets 0.08, not 0.08 plus 0.10.
    if (isDown())
        overlay = 0.12;
    else if (m_hovered)
        overlay = 0.08;
    else if (hasFocus())
        overlay = 0.10;
    if (overlay > 0) {
        QColor wash = foreground;
        wash.setAlphaF(float(overlay));
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(box, Theme::buttonCornerRadius, Theme::buttonCornerRadius);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        if (filled) {
            // A primary ring on a primary fill cannot be seen: a white ring inside the edge.
            painter.setPen(QPen(palette.onPrimary, 2));
            // The radius shrinks with the inset, 16 - 3 = 13, which keeps the ring's corners
            // concentric with the button's.
            painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), Theme::buttonCornerRadius - 3,
                                    Theme::buttonCornerRadius - 3);
        } else {
            painter.setPen(QPen(palette.primary, 2));
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), Theme::buttonCornerRadius - 1,
                                    Theme::buttonCornerRadius - 1);
        }
    }

    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !m_iconName.isEmpty();
    const qreal content = textWidth + (hasIcon ? Theme::buttonIconSize + Theme::buttonIconGap : 0);
    // Icon and text are centred as one group but never start inside the padding. At a width of
    // 146, content of 76 starts at 35; content of 120 would start at 13 and is moved to 24.
    qreal x = std::max<qreal>(Theme::buttonHorizontalPadding, (width() - content) / 2.0);
    if (hasIcon) {
        const QRectF iconRect(x, (height() - Theme::buttonIconSize) / 2.0, Theme::buttonIconSize,
                              Theme::buttonIconSize);
        paintMaterialIcon(painter, m_theme, iconRect, m_iconName, Theme::buttonIconSize,
                          foreground);
        x += Theme::buttonIconSize + Theme::buttonIconGap;
    }
    // Room from the text's start to the right padding, never negative on a very narrow button.
    const qreal available = std::max<qreal>(0, width() - Theme::buttonHorizontalPadding - x);
    painter.setFont(font());
    painter.setPen(foreground);
    // The extra fractions of a pixel absorb rounding, so text that exactly fits is neither elided
    // nor clipped.
    painter.drawText(QRectF(x, 0, available + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, available + 0.5));
}

void ActionButton::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is excluded so that holding the key clicks once. Those repeats, like other keys,
    // go on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()
        && isEnabled()) {
        click();
        // Accepting the event keeps it from travelling on to the parent, where Enter could trigger
        // something else.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
