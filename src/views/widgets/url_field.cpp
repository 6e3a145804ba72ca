/*
 * Wraps a frameless QLineEdit, which does the editing, in a widget that paints the outlined box
 * and the floating label around it. Focus lives in the inner edit, so an event filter turns its
 * focus changes into repaints of this widget, and paintEvent picks the border and label colours
 * from that focus. A theme change has to reach both halves: the edit's style sheet is rebuilt and
 * the box is repainted from the palette.
 */
#include "views/widgets/url_field.h"

#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

// The floating label of the URL field sits across the top outline; this much of it is above.
constexpr int fieldLabelOverhang = 8;

} // namespace

UrlField::UrlField(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_edit(new QLineEdit)
{
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to this widget goes on to the edit, so callers can treat the field as one
    // control.
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);

    m_edit->setFrame(false);
    m_edit->setFont(theme.font(Theme::bodyLarge));
    m_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase
                                | Qt::ImhNoPredictiveText);
    m_edit->setPlaceholderText(hint());
    m_edit->setAccessibleName(label());
    applyTextColors();
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &UrlField::submitted);

    auto *row = new QHBoxLayout(this);
    // The box starts fieldLabelOverhang below the widget's top, so 8 + 14 = 22 leaves 14 inside
    // the box above the row, the same as below it.
    row->setContentsMargins(16, fieldLabelOverhang + 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new MaterialIcon(theme, QStringLiteral("settings_ethernet"), 24,
                                    theme.palette().secondaryText));
    row->addWidget(m_edit, 1);
}

void UrlField::applyTextColors()
{
    const Palette &palette = m_theme.palette();
    // The colours are written into the style sheet as text, so a new palette needs a new sheet. %1
    // appears twice and the first arg call fills both places.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                       " selection-background-color: rgba(%2, %3, %4, 60); selection-color: %1; }")
            .arg(palette.text.name())
            .arg(palette.primary.red())
            .arg(palette.primary.green())
            .arg(palette.primary.blue()));
}

bool UrlField::event(QEvent *event)
{
    if (asThemeChange(event)) {
        applyTextColors();
        update();
        return true;
    }
    return QWidget::event(event);
}

QString UrlField::label() const
{
    return QStringLiteral("WebSocket URL");
}

QString UrlField::hint()
{
    return QStringLiteral("ws://192.168.4.1:81 \u00B7 ws://127.0.0.1:81");
}

QSize UrlField::sizeHint() const
{
    return {maxWidth, QWidget::sizeHint().height()};
}

bool UrlField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void UrlField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = m_theme.palette();
    const bool focused = m_edit->hasFocus();
    const QRectF box = QRectF(rect()).adjusted(0, fieldLabelOverhang, 0, 0);
    BoxStyle style;
    style.fill = palette.surface;
    style.border = focused ? palette.primary : palette.outline;
    style.borderWidth = focused ? 2 : 1;
    style.radius = 16;
    paintBox(painter, box, style);

    // The floating label interrupts the top outline.
    const QFont labelFont
        = m_theme.font(Theme::bodySmall, focused ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF metrics(labelFont);
    const qreal labelWidth = metrics.horizontalAdvance(label());
    const QRectF labelRect(14, box.top() - metrics.height() / 2.0, labelWidth + 8,
                           metrics.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.surface);
    // Erases a strip of the outline 4 pixels high behind the label, enough for the 2-pixel focused
    // border, so it must come after paintBox and before the text. With a label 16 high the strip
    // runs from 6 to 10, and the box's top edge lies at 8.
    painter.drawRect(
        labelRect.adjusted(0, labelRect.height() / 2.0 - 2, 0, -labelRect.height() / 2.0 + 2));
    painter.setFont(labelFont);
    painter.setPen(focused ? palette.primary : palette.secondaryText);
    painter.drawText(labelRect, Qt::AlignCenter, label());
}
