/*
 * Places one set of widgets either as a row of columns or as a single stack, depending on the
 * width. addWidget() records where each widget belongs in both arrangements; when the base class
 * asks for a placement, arranged() joins those records with the items' sizes and
 * arrangementGeometry() works out the rectangles. Each setter calls invalidate(), because
 * placements cached by width would otherwise keep the old options.
 */
#include "views/widgets/common/two_arrangement_layout.h"

#include <QWidget>
#include <algorithm>

TwoArrangementLayout::TwoArrangementLayout(QWidget *parent)
    : WidthLayout(parent)
{ }

void TwoArrangementLayout::setBreakpoint(int width)
{
    m_options.breakpoint = width;
    invalidate();
}

void TwoArrangementLayout::setColumns(const QList<ArrangementColumn> &columns)
{
    m_options.columns = columns;
    invalidate();
}

void TwoArrangementLayout::setColumnGap(int gap)
{
    m_options.columnGap = gap;
    invalidate();
}

void TwoArrangementLayout::setItemGap(int gap)
{
    m_options.itemGap = gap;
    invalidate();
}

void TwoArrangementLayout::setStackGap(int gap)
{
    m_options.stackGap = gap;
    invalidate();
}

void TwoArrangementLayout::setRowAlignment(RowCrossAlignment alignment)
{
    m_options.rowAlignment = alignment;
    invalidate();
}

void TwoArrangementLayout::addWidget(QWidget *widget, int column, int stackOrder,
                                     bool stretchWhenStacked)
{
    // Stored before the item is added, so the role is already there when adding it invalidates the
    // layout. Adding the same widget again replaces its role.
    m_roles.insert(widget, Role {column, stackOrder, stretchWhenStacked});
    QLayout::addWidget(widget);
}

QList<ArrangedItem> TwoArrangementLayout::arranged(const QList<QLayoutItem *> &visible) const
{
    QList<ArrangedItem> items;
    items.reserve(visible.size());
    for (QLayoutItem *item : visible) {
        // An item without a widget, such as a nested layout, gets the default role: column 0,
        // order 0, stretched.
        const Role role = m_roles.value(item->widget(), Role {});
        ArrangedItem arrangedItem;
        arrangedItem.column = role.column;
        arrangedItem.stackOrder = role.stackOrder;
        arrangedItem.stretchWhenStacked = role.stretchWhenStacked;
        arrangedItem.naturalWidth = itemNaturalWidth(item);
        // A callback, since the height depends on the width the arrangement gives the item. It
        // holds the bare item pointer, so the list must not outlive the item.
        arrangedItem.heightForWidth = [item](int width) { return itemHeight(item, width); };
        items.append(arrangedItem);
    }
    return items;
}

WidthLayout::Placement TwoArrangementLayout::place(const QList<QLayoutItem *> &visible,
                                                   int width) const
{
    // The base class pairs rectangles with items by index, so they must come back in the order of
    // `visible`.
    const ArrangementGeometry geometry = arrangementGeometry(arranged(visible), width, m_options);
    return {geometry.rects, geometry.height};
}

int TwoArrangementLayout::naturalWidth(const QList<QLayoutItem *> &visible) const
{
    // The row arrangement's natural width: every column at its natural or fixed width.
    const QList<ArrangedItem> items = arranged(visible);
    int width = 0;
    // The breakpoint plays no part here. A fixed column of 100 beside one whose widest item is 80,
    // with a gap of 10, gives 190; an empty column adds no width unless it is fixed, but its gap
    // still counts.
    for (int c = 0; c < m_options.columns.size(); ++c) {
        const ArrangementColumn &column = m_options.columns.at(c);
        int columnWidth = column.sizing == ArrangementColumn::Sizing::fixed ? column.width : 0;
        if (column.sizing != ArrangementColumn::Sizing::fixed) {
            for (const ArrangedItem &item : items) {
                if (item.column == c)
                    columnWidth = std::max(columnWidth, item.naturalWidth);
            }
        }
        width += columnWidth;
    }
    width += std::max<int>(0, int(m_options.columns.size()) - 1) * m_options.columnGap;
    return width;
}
