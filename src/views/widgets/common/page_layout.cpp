/*
 * Stacks the visible items without gaps in the column that pageColumn() gives for the width, all
 * at the full column width.
 */
#include "views/widgets/common/page_layout.h"

#include "views/widgets/common/layout_math.h"

PageLayout::PageLayout(int topMargin, int bottomMargin, QWidget *parent)
    : WidthLayout(parent)
{
    // The sides stay 0 because pageColumn() already includes the side margins.
    setContentsMargins(0, topMargin, 0, bottomMargin);
}

WidthLayout::Placement PageLayout::place(const QList<QLayoutItem *> &visible, int width) const
{
    Placement placement;
    const PageColumn column = pageColumn(width);
    int y = 0;
    for (QLayoutItem *item : visible) {
        const int height = itemHeight(item, column.width);
        placement.rects.append(QRect(column.left, y, column.width, height));
        y += height;
    }
    placement.height = y;
    return placement;
}

int PageLayout::naturalWidth(const QList<QLayoutItem *> &visible) const
{
    // Adds the narrow page's margin on both sides, 2 * 16 = 32.
    return WidthLayout::naturalWidth(visible) + 2 * pageSideMargin(0);
}

int PageLayout::minimumWidth(const QList<QLayoutItem *> &) const
{
    // The page never forces a horizontal scroll bar: its column narrows with the window.
    return 0;
}
