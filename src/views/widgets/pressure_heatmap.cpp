/*
 * Paints the pressure cells as one rounded square and handles the cell cursor, tooltips and
 * accessibility that go with them. New values clear a cached image, and the next paint renders it
 * again; the trail and the cursor are drawn over the cached image, so moving either leaves the
 * cells alone. Painting, hit testing, tooltips and screen rectangles all start from squareRect,
 * which keeps them in agreement. Keyboard and mouse both move the cursor through moveCursorTo,
 * which clamps the index and notifies assistive technology.
 */
#include "views/widgets/pressure_heatmap.h"

#include "core/utils/visual_mappers.h"
#include "views/widgets/heatmap_geometry.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal cellRadius = 4;
constexpr qreal squareRadius = 14;

// Qt asks each installed factory in turn, so a null result leaves the object to the others. That
// matters here because every plain QWidget arrives under the same class name.
QAccessibleInterface *heatmapAccessibleFactory(const QString &className, QObject *object)
{
    // The heat map has no meta-object of its own, so Qt asks for it as a plain QWidget.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    // The class name can't tell a heat map from another plain widget, and qobject_cast would need
    // Q_OBJECT, so the C++ runtime type decides. The same object is passed twice, as the widget
    // and as the source of its cells.
    if (auto *heatmap = dynamic_cast<PressureHeatmap *>(object))
        return createHeatmapAccessible(heatmap, heatmap);
    return nullptr;
}

} // namespace

PressureHeatmap::PressureHeatmap(QWidget *parent)
    : QWidget(parent)
    , m_l10n(QLocale(QLocale::Spanish))
{
    // Installing the same factory again changes nothing.
    QAccessible::installFactory(heatmapAccessibleFactory);
    // The array has no initializer of its own, and setValues compares against it, so it needs
    // defined contents from the start.
    m_values.fill(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, which keeps the map's height tied to its square.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover, false);
    // One Tab stop; the arrow keys then move a cell cursor, read out cell by cell.
    setFocusPolicy(Qt::StrongFocus);
}

// Any index is accepted and clamped to the grid, so m_cursor is always a valid cell. Moving to the
// current cell neither repaints nor notifies. The cached image stays valid because the cursor is
// not part of it.
void PressureHeatmap::moveCursorTo(int index)
{
    index = std::clamp(index, 0, cellCount - 1);
    if (index == m_cursor)
        return;
    m_cursor = index;
    update();
    notifyHeatmapCursor(this, m_cursor, hasFocus());
}

void PressureHeatmap::setValues(const QList<int> &pressures)
{
    // Built complete before the comparison, so missing cells count as 0 and entries beyond the
    // grid are dropped.
    std::array<int, cellCount> values{};
    // A short list leaves its missing cells at 0.
    for (int i = 0; i < cellCount && i < pressures.size(); ++i)
        values[i] = pressures.at(i);
    // Equal readings stop here, which saves the render and keeps assistive technology from being
    // told of a change that did not happen.
    if (values == m_values)
        return;
    m_values = values;
    // A null image is the signal for paintEvent to render again; without this the old colours
    // would stay, as the size alone has not changed.
    m_cache = QImage();
    update();
    if (QAccessible::isActive()) {
        // One event covers the whole table, first to last row and column, however few cells
        // changed.
        QAccessibleTableModelChangeEvent change(this,
                                                QAccessibleTableModelChangeEvent::DataChanged);
        change.setFirstRow(0);
        change.setLastRow(gridSize - 1);
        change.setFirstColumn(0);
        change.setLastColumn(gridSize - 1);
        QAccessible::updateAccessibility(&change);
    }
}

void PressureHeatmap::setTrail(const CentreOfPressureTrail &trail)
{
    if (trail.points() == m_trail.points())
        return;
    m_trail = trail;
    update();
}

// Goes from square to widget to screen coordinates. toAlignedRect rounds outwards, so the result
// covers the whole cell even where its edges are fractional.
QRect PressureHeatmap::cellScreenRect(int index) const
{
    const QRectF square = squareRect();
    const QRect local
        = heatmapCellRect(square.width(), index).translated(square.topLeft()).toAlignedRect();
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

// The side is limited by both width and height. The square is centred across the widget but stays
// at the top: a side of 300 in a width of 400 starts at x = 50, y = 0.
QRectF PressureHeatmap::squareRect() const
{
    const qreal side = std::min<qreal>(heatmapSide(width()), height());
    return {(width() - side) / 2.0, 0, side, side};
}

// Cells are counted from 1 for the reader, so index 0 reads as cell 1. The index must lie within
// the grid, as it is not checked here.
QString PressureHeatmap::cellToolTip(int index) const
{
    return m_l10n.text(QStringLiteral("cell_value"), {{QStringLiteral("cell"), index + 1},
                                                      {QStringLiteral("value"), m_values[index]}});
}

// Rounded down to whole pixels, so squareRect may be limited by this height and come out a
// fraction smaller than the width allows.
int PressureHeatmap::heightForWidth(int width) const
{
    return int(std::floor(heatmapSide(width)));
}

QSize PressureHeatmap::sizeHint() const
{
    return {int(heatmapMaxSide), int(heatmapMaxSide)};
}

QSize PressureHeatmap::minimumSizeHint() const
{
    return {gridSize * 4, gridSize * 4};
}

// Movement stops at the edges instead of wrapping. On the 8 x 8 grid, cursor 15 is row 1, column
// 7: Right stays at 15, Home goes to 8 and Down to 23.
void PressureHeatmap::keyPressEvent(QKeyEvent *event)
{
    const int row = m_cursor / gridSize;
    const int column = m_cursor % gridSize;
    switch (event->key()) {
    case Qt::Key_Left:
        moveCursorTo(row * gridSize + std::max(0, column - 1));
        break;
    case Qt::Key_Right:
        moveCursorTo(row * gridSize + std::min(gridSize - 1, column + 1));
        break;
    case Qt::Key_Up:
        moveCursorTo(std::max(0, row - 1) * gridSize + column);
        break;
    case Qt::Key_Down:
        moveCursorTo(std::min(gridSize - 1, row + 1) * gridSize + column);
        break;
    case Qt::Key_Home:
        moveCursorTo(row * gridSize);
        break;
    case Qt::Key_End:
        moveCursorTo(row * gridSize + gridSize - 1);
        break;
    default:
        // Other keys go to the base class, and the early return skips accept() so that they can
        // still reach the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PressureHeatmap::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    // The map is reached: the cell under the cursor is read after the map's own name.
    notifyHeatmapCursor(this, m_cursor, true);
}

void PressureHeatmap::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// A press outside the cells gives a negative index and leaves the cursor where it is.
void PressureHeatmap::mousePressEvent(QMouseEvent *event)
{
    const QRectF square = squareRect();
    const int cell = heatmapCellAt(square.width(), event->position() - square.topLeft());
    if (cell >= 0)
        moveCursorTo(cell);
    QWidget::mousePressEvent(event);
}

bool PressureHeatmap::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QRectF square = squareRect();
    const int cell = heatmapCellAt(square.width(), help->pos() - square.topLeft());
    // Off the cells, an open tooltip is hidden. Returning true ends the handling here, while the
    // ignored event shows that no tooltip was given.
    if (cell < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect area
        = heatmapCellRect(square.width(), cell).translated(square.topLeft()).toAlignedRect();
    // The cell's rectangle bounds the tooltip: it goes away once the pointer leaves that cell, so
    // a neighbour's value is not mistaken for it.
    QToolTip::showText(help->globalPos(), cellToolTip(cell), this, area);
    return true;
}

void PressureHeatmap::paintEvent(QPaintEvent *)
{
    const QRectF square = squareRect();
    if (square.width() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels and rounded up: a side of 333 at ratio 1.5 needs 499.5,
    // so 500. A resize changes this size and thereby forces a new render.
    const QSize pixels(int(std::ceil(square.width() * ratio)),
                       int(std::ceil(square.height() * ratio)));
    if (m_cache.isNull() || m_cache.size() != pixels)
        render(pixels, ratio, square.width());
    QPainter painter(this);
    painter.drawImage(square.topLeft(), m_cache);
    paintCentre(painter, square);
    if (hasFocus())
        paintCursor(painter, square);
}

void PressureHeatmap::render(QSize pixels, qreal ratio, qreal side)
{
    m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens on the image. From then on all drawing uses logical
    // units, the same ones heatmapCellRect gets through side.
    m_cache.setDevicePixelRatio(ratio);
    m_cache.fill(Qt::transparent);
    QPainter painter(&m_cache);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), squareRadius, squareRadius);
    // Cuts the outer corners of the corner cells to the larger radius of the whole square.
    painter.setClipPath(clip);
    for (int i = 0; i < cellCount; ++i) {
        painter.setBrush(pressureColor(m_values[i]));
        painter.drawRoundedRect(heatmapCellRect(side, i), cellRadius, cellRadius);
    }
}

// The path fades with age; the newest centre is a white dot with a dark ring, readable on every
// colour of the scale.
void PressureHeatmap::paintCentre(QPainter &painter, const QRectF &square) const
{
    const QList<CentreOfPressureTrail::Point> &points = m_trail.points();
    if (points.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    const qreal side = square.width();
    const QColor dark = QColor::fromRgba(0xFF101828);
    // Starts at 1 because each segment needs a predecessor; a single point draws no line, only the
    // dot below.
    for (qsizetype i = 1; i < points.size(); ++i) {
        const auto &from = points.at(i - 1);
        const auto &to = points.at(i);
        // A point without a centre leaves a gap in the path instead of a line joining its
        // neighbours.
        if (!from.centre || !to.centre)
            continue;
        // The segment fades with its newer end. At age 0 the alphas are 0.45 and 0.9; at age 0.5
        // they are 0.225 and 0.45.
        const double strength = 1.0 - m_trail.age(to.timestamp);
        const QPointF a = heatmapPointForCentre(side, *from.centre);
        const QPointF b = heatmapPointForCentre(side, *to.centre);
        QColor shade = dark;
        shade.setAlphaF(float(0.45 * strength));
        // The dark line is twice as wide as the light one drawn over it, so it stays visible as an
        // edge on both sides.
        painter.setPen(QPen(shade, 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(a, b);
        QColor light = Qt::white;
        light.setAlphaF(float(0.9 * strength));
        painter.setPen(QPen(light, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(a, b);
    }
    // Only the last point gets the dot. If it has no centre, older segments may still show but no
    // earlier position is marked as current.
    if (const auto &newest = points.last().centre) {
        const QPointF centre = heatmapPointForCentre(side, *newest);
        painter.setPen(QPen(dark, 2.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 7, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark);
        painter.drawEllipse(centre, 2.5, 2.5);
    }
    painter.restore();
}

// A dark ring inside a white one: seen on every colour of the scale.
void PressureHeatmap::paintCursor(QPainter &painter, const QRectF &square) const
{
    const QRectF cell = heatmapCellRect(square.width(), m_cursor).translated(square.topLeft());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Both pens follow the same outline. The white one reaches 2 to each side and the dark one
    // covers 1 of that, leaving 1 of white on either side. The white goes first, or it would hide
    // the dark ring.
    painter.setPen(QPen(Qt::white, 4));
    painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), cellRadius, cellRadius);
    painter.setPen(QPen(QColor::fromRgba(0xFF101828), 2));
    painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), cellRadius, cellRadius);
    painter.restore();
}
