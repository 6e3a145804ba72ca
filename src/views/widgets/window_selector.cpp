/*
 * Paints equal segments inside one rounded outline and lets the mouse or the keyboard pick one.
 * Both inputs end in choose, which updates the selection and then reports it through the callback,
 * while setSelected called directly changes the display without reporting. Painting, hit testing
 * and segmentCentre share segmentRect, so the area drawn is the area clicked.
 */
#include "views/widgets/window_selector.h"

#include "views/widgets/common/selector_keys.h"
#include "views/widgets/common/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// The order must match the numeric values of HistoryWindow counted from 0, because m_selected is
// cast to int and used as a segment index for the keys and the highlight.
constexpr std::array<HistoryWindow, 3> windows
    = {HistoryWindow::fiveMinutes, HistoryWindow::tenMinutes, HistoryWindow::fifteenMinutes};

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

WindowSelector::WindowSelector(const Theme &theme, std::function<void(HistoryWindow)> onChosen,
                               QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_onChosen(std::move(onChosen))
{
    setFont(theme.font(Theme::labelLarge));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setProperty("selectedWindow", static_cast<int>(m_selected));
}

void WindowSelector::setSelected(HistoryWindow window)
{
    if (window == m_selected)
        return;
    m_selected = window;
    setProperty("selectedWindow", static_cast<int>(window));
    update();
}

QSize WindowSelector::sizeHint() const
{
    // Three segments of 48 + 2 * 12 = 72, plus one pixel at each end, make 218.
    return {int(windows.size()) * segmentWidth() + 2, segmentHeight};
}

void WindowSelector::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(windows.size()); ++i) {
        if (segmentRect(i).contains(event->position()))
            choose(windows[i]);
    }
}

void WindowSelector::keyPressEvent(QKeyEvent *event)
{
    const std::optional<int> target
        = selectorKeyTarget(event->key(), static_cast<int>(m_selected), int(windows.size()));
    if (target)
        choose(windows[size_t(*target)]);
    else
        QWidget::keyPressEvent(event);
}

void WindowSelector::paintEvent(QPaintEvent *)
{
    const Palette &palette = m_theme.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the 1-pixel pen on pixel centres, so the line stays sharp and is
    // not cut off at the widget's edge.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outline.height() / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(outline, radius, radius);

    painter.save();
    // The clip gives the highlight of an end segment the outline's round corners; restore lifts it
    // so that the border is drawn at its full width.
    painter.setClipPath(shape);
    painter.fillRect(rect(), palette.surface);
    painter.fillRect(segmentRect(static_cast<int>(m_selected)), withAlpha(palette.primary, 30));
    painter.restore();

    QPen border(palette.secondaryText.lighter(150), 1);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    for (int i = 1; i < int(windows.size()); ++i) {
        const qreal x = segmentRect(i).left();
        painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
    }

    for (int i = 0; i < int(windows.size()); ++i) {
        const bool selected = windows[i] == m_selected;
        painter.setPen(selected ? palette.primary : palette.text);
        QFont segmentFont = font();
        segmentFont.setWeight(selected ? QFont::Bold : QFont::Medium);
        painter.setFont(segmentFont);
        QRectF box(0, 0, labelBoxWidth, segmentRect(i).height());
        box.moveCenter(segmentRect(i).center());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label(windows[i]));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette.primary, 2));
        painter.drawPath(shape);
    }
}

QRectF WindowSelector::segmentRect(int index) const
{
    // At the hinted width of 218 this gives 72, so segment 1 starts at 1 + 72 = 73.
    const qreal width = (this->width() - 2.0) / windows.size();
    return {1.0 + index * width, 0, width, qreal(height())};
}

void WindowSelector::choose(HistoryWindow window)
{
    // Choosing the window already shown changes nothing; the selection is never emptied.
    if (window == m_selected)
        return;
    // The selection changes before the callback runs, so a callback that reads selected() gets the
    // new window.
    setSelected(window);
    if (m_onChosen)
        m_onChosen(window);
}
