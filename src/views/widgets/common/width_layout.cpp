/*
 * Answers the size questions of a layout and places its items from the same computed placement, so
 * the promised height and the real one agree. heightForWidth(), sizeHint() and setGeometry() all
 * go through placementFor(), which calls the subclass's place() only for a width it does not
 * remember. Whatever changes the items or a subclass's settings must call invalidate(), or old
 * placements stay in use.
 */
#include "views/widgets/common/width_layout.h"

#include <QWidget>
#include <algorithm>

WidthLayout::WidthLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

WidthLayout::~WidthLayout()
{
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WidthLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int WidthLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *WidthLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *WidthLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations WidthLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool WidthLayout::hasHeightForWidth() const
{
    return true;
}

const WidthLayout::Placement &WidthLayout::placementFor(int contentWidth) const
{
    for (const CachedPlacement &entry : m_cache) {
        if (entry.width == contentWidth)
            return entry.placement;
    }
    // Slots are reused in turn, so a fifth width overwrites the first. The returned reference
    // lasts only until its slot is filled again.
    CachedPlacement &slot = m_cache[std::size_t(m_nextCacheSlot)];
    m_nextCacheSlot = (m_nextCacheSlot + 1) % cachedWidthCount;
    slot.placement = place(visibleItems(), contentWidth);
    slot.width = contentWidth;
    return slot.placement;
}

int WidthLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Stops at 0 because a negative width could match the -1 that marks an unused cache entry: 10
    // wide with margins of 8 and 8 gives 0, not -6.
    const int inner = std::max(0, width - margins.left() - margins.right());
    return placementFor(inner).height + margins.top() + margins.bottom();
}

QSize WidthLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    if (m_cachedNaturalWidth < 0)
        m_cachedNaturalWidth = naturalWidth(visibleItems());
    // The margins are added here because heightForWidth() takes them off again.
    const int width = m_cachedNaturalWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WidthLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // The minimum height is left at 0, as the needed height depends on the width and is told by
    // heightForWidth().
    return {minimumWidth(visibleItems()) + margins.left() + margins.right(), 0};
}

void WidthLayout::setGeometry(const QRect &rect)
{
    // Must come first: contentsRect() is derived from the rectangle stored here.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem *> visible = visibleItems();
    // Held as a copy, so a cache slot refilled while items are being placed cannot change it.
    const Placement placement = placementFor(area.width());
    for (int i = 0; i < visible.size() && i < placement.rects.size(); ++i)
        visible.at(i)->setGeometry(placement.rects.at(i).translated(area.topLeft()));
}

void WidthLayout::invalidate()
{
    invalidateCache();
    QLayout::invalidate();
}

int WidthLayout::naturalWidth(const QList<QLayoutItem *> &visible) const
{
    int width = 0;
    for (const QLayoutItem *item : visible)
        width = std::max(width, itemNaturalWidth(item));
    return width;
}

int WidthLayout::minimumWidth(const QList<QLayoutItem *> &visible) const
{
    int width = 0;
    for (const QLayoutItem *item : visible)
        width = std::max(width, item->minimumSize().width());
    return width;
}

QList<QLayoutItem *> WidthLayout::visibleItems() const
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    return visible;
}

int WidthLayout::itemNaturalWidth(const QLayoutItem *item)
{
    // std::clamp needs its upper bound to be no less than the lower one. With a minimum of 120 and
    // a maximum of 100 the upper bound is raised to 120, so the minimum wins.
    return std::clamp(item->sizeHint().width(), item->minimumSize().width(),
                      std::max(item->minimumSize().width(), item->maximumSize().width()));
}

int WidthLayout::itemHeight(const QLayoutItem *item, int width)
{
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return std::clamp(item->sizeHint().height(), item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

void WidthLayout::invalidateCache()
{
    // Only the key is reset; the old rectangles stay in the slot but cannot be found until place()
    // replaces them.
    for (CachedPlacement &entry : m_cache)
        entry.width = -1;
    m_nextCacheSlot = 0;
    m_cachedNaturalWidth = -1;
}
