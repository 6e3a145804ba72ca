// Width arithmetic of the layouts that decide by width, checked without widgets.

#include "views/widgets/common/layout_math.h"

#include <QTest>

// Qt Test runs a slot whose name has a partner ending in _data once for each row the partner adds,
// and the remaining slots once. Many rows come in pairs one pixel apart, so a comparison changed
// from "at least" to "more than" fails by name.
class LayoutMathTest final : public QObject
{
    Q_OBJECT

private slots:
    void pageColumn_data();
    void pageColumn();
    void flowWrapsWhenTheNextItemDoesNotFit_data();
    void flowWrapsWhenTheNextItemDoesNotFit();
    void flowSpreadsToBothEndsAndCentresOnTheLine();
    void flowNarrowsAnItemWiderThanTheArea();
    void columnCount_data();
    void columnCount();
    void columnSpansFillTheWidthExactly_data();
    void columnSpansFillTheWidthExactly();
    void gridPlacesRowsWithTheirHeights();
    void arrangementSwitchesAtTheBreakpoint_data();
    void arrangementSwitchesAtTheBreakpoint();
    void arrangementRowSharesWidthBetweenColumns();
    void arrangementStacksInItsOwnOrder();
};

// Margins are taken from both sides: 719 - 2 * 16 = 687 and 720 - 2 * 28 = 664, so the content
// gets narrower as the page crosses 720.
void LayoutMathTest::pageColumn_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("contentWidth");
    QTest::newRow("narrow 719") << 719 << 16 << 16 << 687;
    QTest::newRow("720 gets the wide margins") << 720 << 28 << 28 << 664;
    QTest::newRow("clinical breakpoint 939 after margins") << 995 << 28 << 28 << 939;
    QTest::newRow("clinical breakpoint 940 after margins") << 996 << 28 << 28 << 940;
    QTest::newRow("990 leaves 934") << 990 << 28 << 28 << 934;
    QTest::newRow("1000 leaves 944") << 1000 << 28 << 28 << 944;
    // The cap is decided by the page width, not by the content width: 1360 - 56 = 1304 is already
    // above 1280 and is still allowed. One pixel more drops the content to 1280.
    QTest::newRow("1360 is not capped") << 1360 << 28 << 28 << 1304;
    // Once capped, the left edge comes from centring and no longer equals the margin: (1361 -
    // 1280) / 2 = 40 in whole pixels.
    QTest::newRow("1361 is capped and centred") << 1361 << 28 << 40 << 1280;
    QTest::newRow("1400 is capped and centred") << 1400 << 28 << 60 << 1280;
    // 20 - 2 * 16 is negative, and the width must stop at 0 while the left margin remains.
    QTest::newRow("tiny") << 20 << 16 << 16 << 0;
}

void LayoutMathTest::pageColumn()
{
    QFETCH(int, width);
    QFETCH(int, margin);
    QFETCH(int, left);
    QFETCH(int, contentWidth);
    QCOMPARE(pageSideMargin(width), margin);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    const PageColumn column = ::pageColumn(width);
    QCOMPARE(column.left, left);
    QCOMPARE(column.width, contentWidth);
}

void LayoutMathTest::flowWrapsWhenTheNextItemDoesNotFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("height");
    // Three items 100, 50 and 80 wide, 10 apart, lines 8 apart; heights 30, 40, 20.
    QTest::newRow("all on one line, exactly") << 250 << 1 << 40;
    // The first two items need 160 and stay together; only the third wraps, giving a line of 40,
    // the gap of 8 and a line of 20.
    QTest::newRow("one pixel short") << 249 << 2 << 40 + 8 + 20;
    QTest::newRow("each alone") << 100 << 3 << 30 + 8 + 40 + 8 + 20;
    // With no room at all every item still gets a line of its own, and the heights count in full.
    QTest::newRow("zero width") << 0 << 3 << 30 + 8 + 40 + 8 + 20;
}

void LayoutMathTest::flowWrapsWhenTheNextItemDoesNotFit()
{
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, height);
    const QList<QSize> sizes {{100, 30}, {50, 40}, {80, 20}};
    FlowOptions options;
    options.spacing = 10;
    options.runSpacing = 8;
    const FlowGeometry geometry = flowGeometry(sizes, width, options);
    QCOMPARE(geometry.lineCount, lines);
    QCOMPARE(geometry.height, height);
    QCOMPARE(geometry.rects.size(), 3);
    QCOMPARE(geometry.rects.at(0).topLeft(), QPoint(0, 0));
    // The single-line width does not depend on the area, so each row expects the same 250, which
    // is also the width at which the first row stops wrapping.
    QCOMPARE(flowSingleLineWidth(sizes, 10), 250);
}

void LayoutMathTest::flowSpreadsToBothEndsAndCentresOnTheLine()
{
    FlowOptions options;
    options.spacing = 16;
    options.runSpacing = 16;
    options.alignment = FlowAlignment::spaceBetween;
    options.crossAlignment = FlowCrossAlignment::center;
    const QList<QSize> sizes {{460, 200}, {480, 48}};

    // One line needs 460 + 16 + 480 = 956. The spare 44 pixels widen the gap, so the second block
    // starts at 1000 - 480 = 520, and (200 - 48) / 2 = 76 centres it.
    const FlowGeometry wide = flowGeometry(sizes, 1000, options);
    QCOMPARE(wide.lineCount, 1);
    QCOMPARE(wide.rects.at(0), QRect(0, 0, 460, 200));
    // The second block ends at the right edge, centred on the first.
    QCOMPARE(wide.rects.at(1), QRect(520, 76, 480, 48));

    // Not enough room: the second block starts a line of its own, at the left.
    const FlowGeometry narrow = flowGeometry(sizes, 955, options);
    QCOMPARE(narrow.lineCount, 2);
    QCOMPARE(narrow.rects.at(1), QRect(0, 216, 480, 48));
    QCOMPARE(narrow.height, 264);

    // An uneven share of free space still ends the last item at the right edge.
    const FlowGeometry three = flowGeometry({{10, 10}, {10, 10}, {10, 10}}, 101, options);
    QCOMPARE(three.rects.at(2).right(), 100);
}

void LayoutMathTest::flowNarrowsAnItemWiderThanTheArea()
{
    // The second item is cut from 500 to the area's 200 instead of running past the edge, and
    // starts below the first line at 10 + 4 = 14.
    const FlowGeometry geometry = flowGeometry({{30, 10}, {500, 10}}, 200, FlowOptions {4, 4});
    QCOMPARE(geometry.lineCount, 2);
    QCOMPARE(geometry.rects.at(1), QRect(0, 14, 200, 10));
}

void LayoutMathTest::columnCount_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // Below the first threshold the answer is one column, even at width 0, so callers can divide
    // by it.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("319") << 319 << 1;
    QTest::newRow("320") << 320 << 2;
    QTest::newRow("759") << 759 << 2;
    QTest::newRow("760") << 760 << 4;
    QTest::newRow("5000") << 5000 << 4;
}

void LayoutMathTest::columnCount()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    // Each pair is a minimum width and the column count from that width on; the highest threshold
    // reached wins.
    QCOMPARE(columnCountForWidth(width, {{320, 2}, {760, 4}}), columns);
}

void LayoutMathTest::columnSpansFillTheWidthExactly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("firstWidth");
    // The gaps come off first: (320 - 14) / 2 = 153 and (760 - 2 * 14) / 3 = 244.
    QTest::newRow("two of 153") << 320 << 2 << 14 << 153;
    QTest::newRow("three of 244") << 760 << 3 << 14 << 244;
    QTest::newRow("one") << 319 << 1 << 14 << 319;
    // 1001 - 3 * 12 = 965 is four times 241 with one pixel over. That pixel has to go to a later
    // column, since the first is expected to be 241.
    QTest::newRow("uneven four") << 1001 << 4 << 12 << 241;
}

void LayoutMathTest::columnSpansFillTheWidthExactly()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, gap);
    QFETCH(int, firstWidth);
    const auto spans = columnSpans(width, columns, gap);
    QCOMPARE(spans.size(), columns);
    QCOMPARE(spans.first().first, 0);
    QCOMPARE(spans.first().second, firstWidth);
    // A span is a start and a width. The last one must end exactly at the area's edge, so rounding
    // may not lose or add a pixel.
    QCOMPARE(spans.last().first + spans.last().second, width);
    for (int c = 1; c < columns; ++c) {
        // Leftover pixels may go into the columns but never into the gaps; the next check keeps
        // the columns within one pixel of the first.
        QCOMPARE(spans.at(c).first - (spans.at(c - 1).first + spans.at(c - 1).second), gap);
        QVERIFY(qAbs(spans.at(c).second - firstWidth) <= 1);
    }
}

void LayoutMathTest::gridPlacesRowsWithTheirHeights()
{
    // A single height serves all three rows. Item 5 is in the third row, second column: left 153 +
    // 14 = 167, top 2 * (108 + 14) = 244.
    const GridGeometry geometry = gridGeometry(6, 320, 2, 14, 14, {108});
    QCOMPARE(geometry.rects.size(), 6);
    QCOMPARE(geometry.rects.at(0), QRect(0, 0, 153, 108));
    QCOMPARE(geometry.rects.at(1), QRect(167, 0, 153, 108));
    QCOMPARE(geometry.rects.at(5), QRect(167, 244, 153, 108));
    QCOMPARE(geometry.height, 3 * 108 + 2 * 14);

    // With a height per row, the second row starts at 40 + 5 = 45 and the total is 40 + 5 + 90 =
    // 135. Columns are (100 - 10) / 2 = 45 wide.
    const GridGeometry uneven = gridGeometry(3, 100, 2, 10, 5, {40, 90});
    QCOMPARE(uneven.rects.at(2), QRect(0, 45, 45, 90));
    QCOMPARE(uneven.height, 135);
    // No items means no height, even though a row height is given.
    QCOMPARE(gridGeometry(0, 100, 2, 10, 5, {40}).height, 0);
}

void LayoutMathTest::arrangementSwitchesAtTheBreakpoint_data()
{
    QTest::addColumn<int>("breakpoint");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("row");
    QTest::newRow("section header 429") << 430 << 429 << false;
    QTest::newRow("section header 430") << 430 << 430 << true;
    QTest::newRow("posture toggle 389") << 390 << 389 << false;
    QTest::newRow("posture toggle 390") << 390 << 390 << true;
    QTest::newRow("clinical 939") << 940 << 939 << false;
    QTest::newRow("clinical 940") << 940 << 940 << true;
}

void LayoutMathTest::arrangementSwitchesAtTheBreakpoint()
{
    QFETCH(int, breakpoint);
    QFETCH(int, width);
    QFETCH(bool, row);
    QCOMPARE(usesRowArrangement(width, breakpoint), row);
    ArrangementOptions options;
    options.breakpoint = breakpoint;
    options.columns = {{}, {}};
    // An item holds its column, its place in the stack, whether it fills the width when stacked,
    // its natural width, and a function giving its height for a width.
    const QList<ArrangedItem> items {{0, 0, true, 50, [](int) { return 10; }},
                                     {1, 1, true, 50, [](int) { return 10; }}};
    QCOMPARE(arrangementGeometry(items, width, options).row, row);
}

void LayoutMathTest::arrangementRowSharesWidthBetweenColumns()
{
    // Clinical layout: a flexible left column with two items, a fixed right column of 370.
    ArrangementOptions options;
    options.breakpoint = 940;
    options.columns = {{ArrangementColumn::Sizing::flexible, 0},
                       {ArrangementColumn::Sizing::fixed, 370}};
    options.columnGap = 20;
    options.itemGap = 20;
    options.stackGap = 20;
    const auto height = [](int h) { return [h](int) { return h; }; };
    const QList<ArrangedItem> items {{0, 0, true, 100, height(300)},
                                     {0, 2, true, 100, height(200)},
                                     {1, 1, true, 100, height(600)}};
    // The fixed column and the gap come off first: 944 - 370 - 20 = 554 for the flexible one. Each
    // column stacks its own items, and the taller one sets the height: 600 against 300 + 20 + 200
    // = 520.
    const ArrangementGeometry row = arrangementGeometry(items, 944, options);
    QVERIFY(row.row);
    QCOMPARE(row.rects.at(0), QRect(0, 0, 554, 300));
    QCOMPARE(row.rects.at(1), QRect(0, 320, 554, 200));
    QCOMPARE(row.rects.at(2), QRect(574, 0, 370, 600));
    QCOMPARE(row.height, 600);

    // Below the breakpoint the second number of each item sets the order, so the item listed last
    // comes second. The rectangles keep the order of the list, hence the indexes 0, 2, 1.
    const ArrangementGeometry stacked = arrangementGeometry(items, 934, options);
    QVERIFY(!stacked.row);
    // Heatmap, recommendations, temperatures.
    QCOMPARE(stacked.rects.at(0), QRect(0, 0, 934, 300));
    QCOMPARE(stacked.rects.at(2), QRect(0, 320, 934, 600));
    QCOMPARE(stacked.rects.at(1), QRect(0, 940, 934, 200));
    QCOMPARE(stacked.height, 1140);

    // Two equal halves with a gap, centred vertically.
    ArrangementOptions halves;
    halves.breakpoint = 390;
    halves.columns = {{}, {}};
    halves.columnGap = 6;
    halves.rowAlignment = RowCrossAlignment::center;
    // (392 - 6) / 2 = 193 for each half. The row is 60 high, so the 40 high item moves down by 10.
    const ArrangementGeometry toggle = arrangementGeometry(
        {{0, 0, true, 10, height(40)}, {1, 1, true, 10, height(60)}}, 392, halves);
    QCOMPARE(toggle.rects.at(0), QRect(0, 10, 193, 40));
    QCOMPARE(toggle.rects.at(1), QRect(199, 0, 193, 60));
}

void LayoutMathTest::arrangementStacksInItsOwnOrder()
{
    // Section header: the trailing element first at its natural width, then the title block.
    ArrangementOptions options;
    options.breakpoint = 430;
    options.columns = {{ArrangementColumn::Sizing::flexible, 0},
                       {ArrangementColumn::Sizing::natural, 0}};
    options.columnGap = 12;
    options.stackGap = 10;
    // The title's height depends on its width, 60 below 300 and 40 from there on, which shows at
    // what width the layout asks for it.
    const QList<ArrangedItem> items {{0, 1, true, 300, [](int w) { return w < 300 ? 60 : 40; }},
                                     {1, 0, false, 120, [](int) { return 36; }}};
    // The trailing element keeps its 120 pixels because it does not fill the width. The title
    // follows at 36 + 10 = 46 and, given all 429, needs only 40.
    const ArrangementGeometry stacked = arrangementGeometry(items, 429, options);
    QCOMPARE(stacked.rects.at(1), QRect(0, 0, 120, 36));
    QCOMPARE(stacked.rects.at(0), QRect(0, 46, 429, 40));

    // The natural column takes its item's 120, leaving 430 - 120 - 12 = 298 for the title. That is
    // under 300, so the height must be 60; asking at the natural width of 300 would give 40.
    const ArrangementGeometry row = arrangementGeometry(items, 430, options);
    QCOMPARE(row.rects.at(0), QRect(0, 0, 298, 60));
    QCOMPARE(row.rects.at(1), QRect(310, 0, 120, 36));
    QCOMPARE(row.height, 60);
}

// No application object is created, which is enough because nothing here makes a widget.
QTEST_APPLESS_MAIN(LayoutMathTest)
#include "layout_math_test.moc"
