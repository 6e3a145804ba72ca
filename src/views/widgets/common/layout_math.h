#pragma once

// The width arithmetic of the layouts that decide by width. Pure functions of sizes and widths,
// shared by the layouts' height-for-width and placement so that both always agree.

#include <QList>
#include <QRect>
#include <QSize>
#include <functional>
#include <utility>

// ---- Wrapping row ---------------------------------------------------------------------------

enum class FlowAlignment {
    start, // each line packed at the left
    spaceBetween, // first item at the left, last at the right, free space shared between them;
                  // a line with one item keeps it at the left
};

enum class FlowCrossAlignment { start, center };

struct FlowOptions
{
    int spacing = 0; // between items of a line
    int runSpacing = 0; // between lines
    FlowAlignment alignment = FlowAlignment::start;
    FlowCrossAlignment crossAlignment = FlowCrossAlignment::start;
};

struct FlowGeometry
{
    QList<QRect> rects; // one per item, in item order, relative to the top left of the area
    int height = 0; // total height of all lines and the spacing between them
    int lineCount = 0;
};

// Places items of the given sizes left to right, starting a new line whenever the next item would
// cross `width`. An item wider than `width` gets a line of its own and is narrowed to `width`.
FlowGeometry flowGeometry(const QList<QSize> &sizes, int width, const FlowOptions &options);

// Width of all items on one line with their spacing.
int flowSingleLineWidth(const QList<QSize> &sizes, int spacing);

// ---- Columns of equal width ------------------------------------------------------------------

struct ColumnBreakpoint
{
    int minWidth; // from this width on (inclusive)...
    int columns; // ...this many columns
};

// The column count of the last breakpoint whose minWidth is at or below `width`; breakpoints are
// in ascending order of minWidth. 1 when none applies.
int columnCountForWidth(int width, const QList<ColumnBreakpoint> &breakpoints);

// Left edge and width of `columns` equal columns across `width` with `gap` between them. Each
// column is (width - (columns - 1) * gap) / columns wide, rounded so that the columns and gaps
// fill `width` exactly.
QList<std::pair<int, int>> columnSpans(int width, int columns, int gap);

struct GridGeometry
{
    QList<QRect> rects;
    int height = 0;
};

// Places `itemCount` items row by row into `columns` columns; row r is rowHeights[r] high (the
// last given height repeats when the list is short).
GridGeometry gridGeometry(int itemCount, int width, int columns, int columnGap, int rowGap,
                          const QList<int> &rowHeights);

// ---- Row or stacked ----------------------------------------------------------------------------

// Width rule of one column of the row arrangement.
struct ArrangementColumn
{
    enum class Sizing { flexible, fixed, natural };
    Sizing sizing = Sizing::flexible;
    int width = 0; // for fixed
};

enum class RowCrossAlignment { top, center };

struct ArrangementOptions
{
    int breakpoint = 0; // row arrangement at or above this width
    QList<ArrangementColumn> columns; // the row arrangement's columns, left to right
    int columnGap = 0; // between columns of the row
    int itemGap = 0; // between items sharing a column of the row
    int stackGap = 0; // between items when stacked
    RowCrossAlignment rowAlignment = RowCrossAlignment::top;
};

struct ArrangedItem
{
    int column = 0; // column in the row arrangement
    int stackOrder = 0; // position when stacked (ties keep item order)
    bool stretchWhenStacked = true; // full width when stacked, else natural width at the left
    int naturalWidth = 0;
    std::function<int(int width)> heightForWidth;
};

struct ArrangementGeometry
{
    bool row = false;
    QList<QRect> rects; // in item order
    int height = 0;
};

bool usesRowArrangement(int width, int breakpoint);

ArrangementGeometry arrangementGeometry(const QList<ArrangedItem> &items, int width,
                                        const ArrangementOptions &options);

// ---- The page ----------------------------------------------------------------------------------

// Horizontal placement of the dashboard's content column in a page `width` wide: side margins
// 16 below 720 and 28 from 720 on; above 1360 the column is capped at 1280 and centred.
struct PageColumn
{
    int left = 0;
    int width = 0;
};

int pageSideMargin(int width);
PageColumn pageColumn(int width);
