/*
 * Scrolls a page under a thin bar that floats over it and takes no width. The area's own hidden
 * bar holds the real position; the floating one mirrors its range and is tied to its value in both
 * directions. Page and end keys act on the own bar, and the floating one follows through the
 * signals. A ring appears while the area itself has the keyboard focus.
 */
#include "views/widgets/common/page_scroll_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// A ring around the visible page, drawn over it without taking mouse input.
class FocusRing final : public QWidget
{
public:
    FocusRing(const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool event(QEvent *event) override
    {
        if (const ThemeChangeEvent *change = asThemeChange(event)) {
            m_color = change->translated(m_color);
            update();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 3));
        painter.setBrush(Qt::NoBrush);
        // An inset of half the pen's width of 3 keeps the whole stroke inside the widget;
        // otherwise its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }

private:
    QColor m_color;
};

} // namespace

PageScrollArea::PageScrollArea(const Theme &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_overlay(new QScrollBar(Qt::Vertical, this))
    , m_focusRing(new FocusRing(theme.palette().primary, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar keeps the range and takes the wheel, but takes no width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the area take focus by Tab and by click, which the keys and the ring depend on.
    setFocusPolicy(Qt::StrongFocus);

    m_overlay->setObjectName(QStringLiteral("pageScrollBar"));
    // Using the bar leaves the focus where it is.
    m_overlay->setFocusPolicy(Qt::NoFocus);
    m_overlay->setCursor(Qt::ArrowCursor);
    // A grey handle, 3.5 : 1 on the page background (controls need 3 : 1), on a clear track.
    m_overlay->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 0px; }"
        "QScrollBar::handle:vertical { background: #7A8499; border-radius: %2px;"
        " min-height: 40px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
        " background: #475467; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
        " background: transparent; }")
                                 .arg(scrollBarWidth)
                                 .arg(scrollBarWidth / 2));
    // Without this the ring would appear together with the area, focused or not.
    m_focusRing->hide();

    QScrollBar *own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, &PageScrollArea::syncRange);
    // The two connections do not loop: setValue() emits valueChanged only when the value really
    // changes.
    connect(own, &QScrollBar::valueChanged, m_overlay, &QScrollBar::setValue);
    connect(m_overlay, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // The ring follows the focus wherever it goes, also into a control on the page.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { showFocusRing(now == this); });
    // Takes over the state the own bar already has, as no signal has reported it.
    syncRange();
}

bool PageScrollArea::isFocusRingShown() const
{
    // Unlike isVisible(), this does not depend on whether the window itself is shown.
    return !m_focusRing->isHidden();
}

void PageScrollArea::syncRange()
{
    const QScrollBar *own = verticalScrollBar();
    // The range comes first because setValue() clamps to it.
    m_overlay->setRange(own->minimum(), own->maximum());
    m_overlay->setPageStep(own->pageStep());
    m_overlay->setSingleStep(own->singleStep());
    m_overlay->setValue(own->value());
    m_overlay->setVisible(own->maximum() > own->minimum());
}

void PageScrollArea::placeOverlays()
{
    const QRect area = viewport()->geometry();
    // QRect::right() is the last pixel inside, left + width - 1, so the + 1 gives the true edge.
    m_overlay->setGeometry(area.right() + 1 - scrollBarInset - scrollBarWidth,
                           area.top() + scrollBarInset, scrollBarWidth,
                           std::max(0, area.height() - 2 * scrollBarInset));
    m_focusRing->setGeometry(area);
    m_overlay->raise();
    // Raised last, the ring lies above the bar, yet the mouse still reaches the bar through it.
    m_focusRing->raise();
}

void PageScrollArea::resizeEvent(QResizeEvent *event)
{
    // The base class first updates the own bar's range and page step. syncRange() is then called
    // directly, since the page step can change without a rangeChanged signal.
    QScrollArea::resizeEvent(event);
    placeOverlays();
    syncRange();
}

void PageScrollArea::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *own = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        own->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    case Qt::Key_End:
        own->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    case Qt::Key_PageUp:
        own->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        own->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    default:
        break;
    }
    // Other keys, such as the arrows, keep the base class's behaviour.
    QScrollArea::keyPressEvent(event);
}

void PageScrollArea::showFocusRing(bool shown)
{
    if (shown)
        placeOverlays();
    m_focusRing->setVisible(shown);
}
