/*
 * Paints the card surface and holds one replaceable content widget in a column layout. The layout
 * margins and the painted box both use cardShadowMargins, so the two must change together or the
 * content drifts from the outline. An accent, when valid, overrides the border at paint time.
 */
#include "views/widgets/common/premium_card.h"

#include "views/widgets/common/box_painter.h"

#include <QPainter>
#include <QVBoxLayout>

PremiumCard::PremiumCard(const Theme &theme, int padding, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    const QMargins shadow = cardShadowMargins;
    m_layout->setContentsMargins(padding + shadow.left(), padding + shadow.top(),
                                 padding + shadow.right(), padding + shadow.bottom());
    m_layout->setSpacing(0);
}

void PremiumCard::setContent(QWidget *content)
{
    // Without this check, setting the current content again would schedule the widget for deletion
    // while the card still shows it.
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop, so content may be replaced from a handler running
        // inside the old widget. Passing null just empties the card.
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content)
        m_layout->addWidget(m_content);
}

void PremiumCard::setAccent(const QColor &color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    update();
}

void PremiumCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BoxStyle style = outlinedSurfaceStyle(m_theme.palette(), 20, true);
    if (m_accent.isValid()) {
        style.border = m_accent;
        style.borderWidth = 2.0;
    }
    paintBox(painter, QRectF(rect()).marginsRemoved(QMarginsF(cardShadowMargins)), style);
}

bool PremiumCard::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        setAccent(change->translated(m_accent, ThemeChangeEvent::ColorUse::fill));
        return true;
    }
    return QWidget::event(event);
}
