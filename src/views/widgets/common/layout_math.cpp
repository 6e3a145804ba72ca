/*
 * Turns widths and item sizes into rectangles for a wrapping row, equal columns, a row of sized
 * columns that stacks when narrow, and the page's content column. The functions keep no state
 * between calls. The first two are given their heights, while the row-or-stack arrangement asks
 * each item for its height once the item's width is settled. Rectangles keep the order of the
 * input items.
 */
#include "views/widgets/common/layout_math.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

struct FlowLine
{
    int first = 0;
    int count = 0;
    int width = 0; // items plus spacing
    int height = 0;
};

} // namespace

// Adds one gap fewer than there are items: widths 10, 20 and 30 with spacing 5 give 70. An empty
// list gives 0; without the check it would give minus one gap.
int flowSingleLineWidth(const QList<QSize> &sizes, int spacing)
{
    int total = 0;
    for (const QSize &size : sizes)
        total += size.width();
    if (!sizes.isEmpty())
        total += spacing * int(sizes.size() - 1);
    return total;
}

FlowGeometry flowGeometry(const QList<QSize> &sizes, int width, const FlowOptions &options)
{
    FlowGeometry geometry;
    const int available = std::max(0, width);

    // Widths are cut to the available width before lines are formed, so an oversized item still
    // fits a line by itself. Negative sizes count as 0.
    QList<QSize> clamped;
    clamped.reserve(sizes.size());
    for (const QSize &size : sizes)
        clamped.append(
            QSize(std::min(std::max(0, size.width()), available), std::max(0, size.height())));

    QList<FlowLine> lines;
    for (int i = 0; i < clamped.size(); ++i) {
        const QSize size = clamped.at(i);
        // An item that ends exactly at the edge still fits. With width 100, spacing 10 and three
        // items of 40, the second ends at 90 and the third would reach 140, so it opens a new
        // line.
        if (lines.isEmpty() || lines.last().width + options.spacing + size.width() > available) {
            if (lines.isEmpty() || lines.last().count > 0) {
                lines.append(FlowLine {i, 0, 0, 0});
            }
        }
        FlowLine &line = lines.last();
        if (line.count > 0)
            line.width += options.spacing;
        line.width += size.width();
        line.height = std::max(line.height, size.height());
        ++line.count;
    }

    geometry.rects.resize(clamped.size());
    int y = 0;
    for (int l = 0; l < lines.size(); ++l) {
        const FlowLine &line = lines.at(l);
        if (l > 0)
            y += options.runSpacing;
        int gap = options.spacing;
        int x = 0;
        int extra = 0;
        if (options.alignment == FlowAlignment::spaceBetween && line.count > 1) {
            const int free = std::max(0, available - line.width);
            // Four items with 8 left over: 8 / 3 adds 2 to each gap and leaves an extra of 2, so
            // the gaps grow by 2, 3 and 3.
            gap += free / (line.count - 1);
            extra = free % (line.count - 1);
        }
        for (int k = 0; k < line.count; ++k) {
            const int index = line.first + k;
            const QSize size = clamped.at(index);
            int top = y;
            if (options.crossAlignment == FlowCrossAlignment::center)
                top += (line.height - size.height()) / 2;
            geometry.rects[index] = QRect(QPoint(x, top), size);
            x += size.width() + gap;
            // The remainder of an uneven share goes to the last gaps so the last item ends
            // exactly at the right edge.
            if (k >= line.count - 1 - extra)
                x += 1;
        }
        y += line.height;
    }
    geometry.height = y;
    geometry.lineCount = int(lines.size());
    return geometry;
}

int columnCountForWidth(int width, const QList<ColumnBreakpoint> &breakpoints)
{
    int columns = 1;
    for (const ColumnBreakpoint &breakpoint : breakpoints) {
        if (width >= breakpoint.minWidth)
            columns = breakpoint.columns;
    }
    return std::max(1, columns);
}

QList<std::pair<int, int>> columnSpans(int width, int columns, int gap)
{
    QList<std::pair<int, int>> spans;
    columns = std::max(1, columns);
    const double cell = std::max(0.0, double(width - (columns - 1) * gap) / columns);
    for (int c = 0; c < columns; ++c) {
        // Both edges are rounded from the exact position, so rounding errors do not add up. Width
        // 100, 3 columns and gap 10 make a cell of 26.67, edges 0-27, 37-63 and 73-100, and widths
        // 27, 26 and 27.
        const int left = int(std::lround(c * (cell + gap)));
        const int right = int(std::lround(c * (cell + gap) + cell));
        spans.append({left, std::max(0, right - left)});
    }
    return spans;
}

GridGeometry gridGeometry(int itemCount, int width, int columns, int columnGap, int rowGap,
                          const QList<int> &rowHeights)
{
    GridGeometry geometry;
    columns = std::max(1, columns);
    const QList<std::pair<int, int>> spans = columnSpans(width, columns, columnGap);
    int y = 0;
    int rowHeight = 0;
    for (int i = 0; i < itemCount; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // y moves on by the previous row's height, so this must happen before rowHeight is
        // replaced. Five items in 2 columns with heights 30 and 40 and a row gap of 10 start rows
        // at 0, 40 and 90; the third row reuses 40, giving 130 in all.
        if (column == 0) {
            if (row > 0)
                y += rowHeight + rowGap;
            rowHeight = rowHeights.isEmpty()
                ? 0
                : rowHeights.at(std::min<qsizetype>(row, rowHeights.size() - 1));
        }
        geometry.rects.append(QRect(spans.at(column).first, y, spans.at(column).second, rowHeight));
    }
    geometry.height = itemCount > 0 ? y + rowHeight : 0;
    return geometry;
}

bool usesRowArrangement(int width, int breakpoint)
{
    return width >= breakpoint;
}

ArrangementGeometry arrangementGeometry(const QList<ArrangedItem> &items, int width,
                                        const ArrangementOptions &options)
{
    ArrangementGeometry geometry;
    geometry.row = usesRowArrangement(width, options.breakpoint);
    geometry.rects.resize(items.size());
    // An item without a height function counts as 0 high; calling an empty std::function would
    // throw.
    const auto heightAt = [](const ArrangedItem &item, int w) {
        return item.heightForWidth ? std::max(0, item.heightForWidth(w)) : 0;
    };

    if (!geometry.row) {
        // Sorts indices instead of items, so each rectangle is stored at its item's own place
        // while y follows the stack order.
        QList<int> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&items](int a, int b) {
            return items.at(a).stackOrder < items.at(b).stackOrder;
        });
        int y = 0;
        bool first = true;
        for (int index : order) {
            const ArrangedItem &item = items.at(index);
            if (!first)
                y += options.stackGap;
            first = false;
            const int w =
                item.stretchWhenStacked ? width : std::min(std::max(0, item.naturalWidth), width);
            const int h = heightAt(item, w);
            geometry.rects[index] = QRect(0, y, std::max(0, w), h);
            y += h;
        }
        geometry.height = y;
        return geometry;
    }

    // Column widths: fixed and natural first, the rest shared by the flexible ones.
    const int columnCount = int(options.columns.size());
    QList<int> widths(columnCount, 0);
    int used = std::max(0, columnCount - 1) * options.columnGap;
    int flexibleCount = 0;
    for (int c = 0; c < columnCount; ++c) {
        const ArrangementColumn &column = options.columns.at(c);
        switch (column.sizing) {
        case ArrangementColumn::Sizing::fixed:
            widths[c] = column.width;
            used += widths[c];
            break;
        case ArrangementColumn::Sizing::natural:
            for (const ArrangedItem &item : items) {
                if (item.column == c)
                    widths[c] = std::max(widths[c], item.naturalWidth);
            }
            used += widths[c];
            break;
        case ArrangementColumn::Sizing::flexible:
            ++flexibleCount;
            break;
        }
    }
    if (used > width) {
        // Not enough room: natural columns give way first, flexible ones get nothing.
        int excess = used - width;
        // The cut runs from the right. Natural columns of 200 and 150 with a gap of 10 need 360;
        // at width 300 the last one gives up 60 and becomes 90. Fixed columns are not cut, so the
        // row can still end up wider than the width.
        for (int c = columnCount - 1; c >= 0 && excess > 0; --c) {
            if (options.columns.at(c).sizing != ArrangementColumn::Sizing::natural)
                continue;
            const int cut = std::min(excess, widths[c]);
            widths[c] -= cut;
            excess -= cut;
        }
    }
    const int free = std::max(0, width - used);
    if (flexibleCount > 0) {
        int given = 0;
        int seen = 0;
        for (int c = 0; c < columnCount; ++c) {
            if (options.columns.at(c).sizing != ArrangementColumn::Sizing::flexible)
                continue;
            ++seen;
            // Each share is the rounded running total minus what was already given, so the shares
            // add up to free: 100 over three columns gives 33, 34 and 33.
            const int share = int(std::lround(double(free) * seen / flexibleCount)) - given;
            widths[c] = share;
            given += share;
        }
    }

    QList<int> lefts(columnCount, 0);
    for (int c = 1; c < columnCount; ++c)
        lefts[c] = lefts[c - 1] + widths[c - 1] + options.columnGap;

    QList<int> columnHeights(columnCount, 0);
    QList<int> columnItemCount(columnCount, 0);
    for (int i = 0; i < items.size(); ++i) {
        const ArrangedItem &item = items.at(i);
        // An out-of-range column lands in the nearest one. The upper bound stays at 0 or more
        // because std::clamp needs low <= high; with no columns the item keeps its empty
        // rectangle.
        const int c = std::clamp(item.column, 0, std::max(0, columnCount - 1));
        if (columnCount == 0)
            continue;
        if (columnItemCount[c] > 0)
            columnHeights[c] += options.itemGap;
        const int h = heightAt(item, widths[c]);
        geometry.rects[i] = QRect(lefts[c], columnHeights[c], widths[c], h);
        columnHeights[c] += h;
        ++columnItemCount[c];
    }
    const int rowHeight =
        columnHeights.isEmpty() ? 0 : *std::max_element(columnHeights.begin(), columnHeights.end());
    // Needs the final rowHeight, hence a second pass. A column's items move together: a column 60
    // high in a row of 100 moves down by 20.
    if (options.rowAlignment == RowCrossAlignment::center) {
        for (int i = 0; i < items.size(); ++i) {
            const int c = std::clamp(items.at(i).column, 0, std::max(0, columnCount - 1));
            if (columnCount > 0)
                geometry.rects[i].translate(0, (rowHeight - columnHeights[c]) / 2);
        }
    }
    geometry.height = rowHeight;
    return geometry;
}

int pageSideMargin(int width)
{
    return width < 720 ? 16 : 28;
}

PageColumn pageColumn(int width)
{
    const int margin = pageSideMargin(width);
    const int available = std::max(0, width - 2 * margin);
    // The cap starts above 1360: at 1360 the column is 1304 wide from 28, at 1361 it is 1280 wide
    // from 40, and at 1400 it is 1280 wide from 60.
    if (width > 1360 && available > 1280)
        return {margin + (available - 1280) / 2, 1280};
    return {margin, available};
}
