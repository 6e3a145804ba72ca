/*
 * Computes a grid for the width it is given: the breakpoints yield a column count, the height mode
 * yields row heights, and both go to gridGeometry() for the rectangles. The setters only store
 * values and invalidate the layout, so a change shows at the next layout pass.
 */
#include "views/widgets/common/columns_layout.h"

#include <algorithm>

ColumnsLayout::ColumnsLayout(QWidget *parent)
    : WidthLayout(parent)
{ }

void ColumnsLayout::setBreakpoints(const QList<ColumnBreakpoint> &breakpoints)
{
    m_breakpoints = breakpoints;
    invalidate();
}

void ColumnsLayout::setGaps(int columnGap, int rowGap)
{
    m_columnGap = columnGap;
    m_rowGap = rowGap;
    invalidate();
}

void ColumnsLayout::setFixedItemHeight(int singleColumn, int severalColumns)
{
    m_fixedHeight = true;
    m_singleColumnHeight = singleColumn;
    m_severalColumnsHeight = severalColumns;
    invalidate();
}

void ColumnsLayout::setNaturalItemHeight(int minimum)
{
    m_fixedHeight = false;
    m_minimumHeight = minimum;
    invalidate();
}

WidthLayout::Placement ColumnsLayout::place(const QList<QLayoutItem *> &visible, int width) const
{
    const int columns = columnCountForWidth(width, m_breakpoints);
    QList<int> rowHeights;
    if (m_fixedHeight) {
        // One height is passed here however many rows there are; the other branch passes one per
        // row.
        rowHeights.append(columns == 1 ? m_singleColumnHeight : m_severalColumnsHeight);
    } else {
        const QList<std::pair<int, int>> spans = columnSpans(width, columns, m_columnGap);
        for (int i = 0; i < visible.size(); ++i) {
            // Opens a new row, which last() below depends on. With 3 columns, items 0, 3 and 6
            // open rows. The column count is a divisor here, so it must not be 0.
            if (i % columns == 0)
                rowHeights.append(m_minimumHeight);
            const int h = itemHeight(visible.at(i), spans.at(i % columns).second);
            rowHeights.last() = std::max(rowHeights.last(), h);
        }
    }
    const GridGeometry geometry =
        gridGeometry(int(visible.size()), width, columns, m_columnGap, m_rowGap, rowHeights);
    return {geometry.rects, geometry.height};
}

int ColumnsLayout::naturalWidth(const QList<QLayoutItem *> &visible) const
{
    // As wide as the widest breakpoint needs, so a lone grid asks for its full arrangement.
    int width = 0;
    for (const ColumnBreakpoint &breakpoint : m_breakpoints)
        width = std::max(width, breakpoint.minWidth);
    // Without breakpoints this is simply the base class's width.
    return std::max(width, WidthLayout::naturalWidth(visible));
}
