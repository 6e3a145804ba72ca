/*
 * Turns key presses on a panel into moves among its figures by filtering the panel's events.
 * Keyboard focus stays on the panel throughout; m_current only records which figure is reached,
 * and step() changes it while showCurrent() places the ring and announces it. The list of shown
 * figures is rebuilt on each move, so figures may be hidden, shown or deleted in between.
 */
#include "views/widgets/common/figure_group.h"

#include "views/widgets/common/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The outline of the figure reached: drawn over the panel, never in the way of the mouse.
class FocusRing final : public QWidget
{
public:
    FocusRing(const Theme &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_theme.palette().primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on the path, so an inset of 1 keeps the whole stroke inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    const Theme &m_theme;
};

} // namespace

FigureGroup::FigureGroup(QWidget *panel, QList<QWidget *> figures, const Theme &theme)
    : QObject(panel)
    , m_panel(panel)
    , m_ring(new FocusRing(theme, panel))
{
    // Held as guarded pointers that turn null when a figure is deleted elsewhere.
    for (QWidget *figure : figures)
        m_figures << figure;
    m_panel->setFocusPolicy(Qt::StrongFocus);
    m_panel->installEventFilter(this);
}

void FigureGroup::addFigure(QWidget *figure)
{
    if (figure && !m_figures.contains(figure))
        m_figures << figure;
}

QList<QWidget *> FigureGroup::shownFigures() const
{
    QList<QWidget *> shown;
    // isVisibleTo() also rejects a figure whose container inside the panel is hidden, and does not
    // require the panel itself to be on screen.
    for (const QPointer<QWidget> &figure : m_figures)
        if (figure && !figure->isHidden() && figure->isVisibleTo(m_panel))
            shown << figure;
    return shown;
}

QWidget *FigureGroup::currentFigure() const
{
    return m_current;
}

bool FigureGroup::step(int direction)
{
    const QList<QWidget *> shown = shownFigures();
    if (shown.isEmpty())
        return false;
    const qsizetype at = m_current ? shown.indexOf(m_current.data()) : -1;
    // With no current figure, or one that has since been hidden, either direction lands on the
    // first shown figure.
    const qsizetype next = at < 0 ? 0 : at + direction;
    // There is no wrapping: at either end the current figure and its ring stay as they are.
    if (next < 0 || next >= shown.size())
        return false;
    m_current = shown.at(next);
    showCurrent(true);
    return true;
}

void FigureGroup::showCurrent(bool announce)
{
    if (!m_current || !m_panel->hasFocus()) {
        m_ring->hide();
        return;
    }
    // The ring is a child of the panel, so the figure's place is converted to panel coordinates.
    // mapTo() requires the figure to be a descendant of the panel.
    const QRect place(m_current->mapTo(m_panel, QPoint(0, 0)), m_current->size());
    // Kept within the panel: a figure on its edge (a pill in the heading) keeps a whole outline
    // instead of one cut by the panel's border.
    m_ring->setGeometry(place.adjusted(-4, -3, 4, 3).intersected(m_panel->rect()));
    // Figures created after the ring would otherwise be stacked above it.
    m_ring->raise();
    m_ring->show();
    if (!announce)
        return;
    QAccessibleEvent focus(m_current.data(), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool FigureGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_panel)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Returning focus resumes at the figure last reached, unless it is gone or hidden; then
        // the walk restarts at the first.
        if (!m_current || !shownFigures().contains(m_current.data())) {
            m_current.clear();
            step(+1);
        } else {
            showCurrent(true);
        }
        break;
    case QEvent::FocusOut:
        m_ring->hide();
        break;
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // The figures may have moved, so the ring follows, without announcing the same figure
        // again.
        if (m_panel->hasFocus())
            showCurrent(false);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            // The key is consumed even when no move is possible, so it does not also scroll
            // something around the panel.
            step(+1);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            step(-1);
            return true;
        case Qt::Key_Home:
            // Without a current figure, step() goes to the first one shown.
            m_current.clear();
            step(+1);
            return true;
        case Qt::Key_End:
            // Steps until step() refuses, which leaves the last shown figure current; with none
            // shown it stops at once.
            while (step(+1)) {
            }
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
