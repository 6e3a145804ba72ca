// Width arithmetic and small value formatting of the reading area, without widgets.

#include "views/widgets/clinical_layout.h"
#include "views/widgets/heatmap_geometry.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/trend_figures.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/smart_recommendations_panel.h"
#include "views/widgets/summary_grid.h"
#include "views/widgets/temperature_section.h"

#include <QTest>
#include <cmath>
#include <limits>

// Checks the reading area's free layout and formatting functions against fixed numbers. Except for
// heatmapGeometry(), the slots come in pairs: a _data() slot fills a table, and Qt Test calls the
// slot of the same name once per row, where QFETCH reads the columns by name. No state passes
// between rows. The width rows sit on both sides of each breakpoint, so moving a threshold by one
// pixel fails a row.
class ReadingAreaLayoutTest final : public QObject
{
    Q_OBJECT

private slots:
    void summaryGrid_data();
    void summaryGrid();
    void temperatureGrid_data();
    void temperatureGrid();
    void historyColumns_data();
    void historyColumns();
    void clinicalColumns_data();
    void clinicalColumns();
    void heatmapGeometry();
    void heatmapCellAt_data();
    void heatmapCellAt();
    void pictureNeverEnlarged_data();
    void pictureNeverEnlarged();
    void temperatureChange_data();
    void temperatureChange();
    void wholeNumber_data();
    void wholeNumber();
};

void ReadingAreaLayoutTest::summaryGrid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("cardWidth");
    QTest::addColumn<int>("cardHeight");
    QTest::newRow("319") << 319 << 1 << 319.0 << 104;
    // Two cards share what a 14-pixel gap leaves: (320 - 14) / 2 = 153. The card height goes up
    // with the second column, from 104 to 110.
    QTest::newRow("320") << 320 << 2 << 153.0 << 110;
    QTest::newRow("759") << 759 << 2 << 372.5 << 110;
    // Four cards leave three gaps: (760 - 3 * 14) / 4 = 179.5. Fractions are kept, not rounded to
    // whole pixels.
    QTest::newRow("760") << 760 << 4 << 179.5 << 110;
    QTest::newRow("1224") << 1224 << 4 << 295.5 << 110;
}

void ReadingAreaLayoutTest::summaryGrid()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(qreal, cardWidth);
    QFETCH(int, cardHeight);
    QCOMPARE(summaryGridColumns(width), columns);
    QCOMPARE(summaryCardWidth(width), cardWidth);
    QCOMPARE(summaryCardHeight(width), cardHeight);
}

void ReadingAreaLayoutTest::temperatureGrid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("cardWidth");
    QTest::addColumn<int>("cardHeight");
    QTest::newRow("319") << 319 << 1 << 319.0 << 102;
    QTest::newRow("320") << 320 << 2 << 153.0 << 108;
    QTest::newRow("759") << 759 << 2 << 372.5 << 108;
    // The breakpoints are those of the summary grid, but with three columns from 760: (760 - 2 *
    // 14) / 3 = 244.
    QTest::newRow("760") << 760 << 3 << 244.0 << 108;
}

void ReadingAreaLayoutTest::temperatureGrid()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(qreal, cardWidth);
    QFETCH(int, cardHeight);
    QCOMPARE(temperatureGridColumns(width), columns);
    QCOMPARE(temperatureCardWidth(width), cardWidth);
    QCOMPARE(temperatureCardHeight(width), cardHeight);
}

// The two counts have breakpoints of their own: metrics change at 420 and 860, trends at 480 and
// 920. Between 420 and 479 there are two metric columns but a single trend column, so neither
// count can be derived from the other.
void ReadingAreaLayoutTest::historyColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("metricColumns");
    QTest::addColumn<int>("trendColumns");
    QTest::newRow("419") << 419 << 1 << 1;
    QTest::newRow("420") << 420 << 2 << 1;
    QTest::newRow("479") << 479 << 2 << 1;
    QTest::newRow("480") << 480 << 2 << 2;
    QTest::newRow("859") << 859 << 2 << 2;
    QTest::newRow("860") << 860 << 4 << 2;
    QTest::newRow("919") << 919 << 4 << 2;
    QTest::newRow("920") << 920 << 4 << 3;
}

void ReadingAreaLayoutTest::historyColumns()
{
    QFETCH(int, width);
    QFETCH(int, metricColumns);
    QFETCH(int, trendColumns);
    QCOMPARE(historyMetricColumns(width), metricColumns);
    QCOMPARE(historyTrendColumns(width), trendColumns);
}

// The switch is at 940 of layout width, not page width: both page examples take off 56, so a 990
// page leaves 934 and stays in one column, while a 1000 page leaves 944 and gets two.
void ReadingAreaLayoutTest::clinicalColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("934 (page 990)") << 934 << false;
    QTest::newRow("939") << 939 << false;
    QTest::newRow("940") << 940 << true;
    QTest::newRow("944 (page 1000)") << 944 << true;
}

void ReadingAreaLayoutTest::clinicalColumns()
{
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    QCOMPARE(clinicalLayoutUsesTwoColumns(width), twoColumns);
}

void ReadingAreaLayoutTest::heatmapGeometry()
{
    QCOMPARE(heatmapSide(300), 300.0);
    QCOMPARE(heatmapSide(620), 620.0);
    QCOMPARE(heatmapSide(900), 620.0);

    // Eight cells and seven 1-pixel gaps fill a row exactly.
    const qreal side = 567;
    QCOMPARE(heatmapCellRect(side, 0), QRectF(0, 0, 70, 70));
    // Cell 7 ends at 7 * 71 + 70 = 567. QRectF::right() is x plus width, without QRect's minus
    // one, so it equals the side.
    QCOMPARE(heatmapCellRect(side, 7).right(), side);
    QCOMPARE(heatmapCellRect(side, 9), QRectF(71, 71, 70, 70));
    QCOMPARE(heatmapCellRect(side, 63), QRectF(497, 497, 70, 70));
}

void ReadingAreaLayoutTest::heatmapCellAt_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<int>("cell");
    // Cells of 70 with a pitch of 71 in a 567-wide square.
    QTest::newRow("top left") << QPointF(0, 0) << 0;
    QTest::newRow("inside first cell") << QPointF(69.9, 35) << 0;
    // A gap belongs to no cell: cell 0 ends at 70 and cell 1 starts at 71, so 70.5 gives -1
    // instead of a neighbour.
    QTest::newRow("gap after first cell") << QPointF(70.5, 35) << -1;
    QTest::newRow("second cell") << QPointF(71, 35) << 1;
    QTest::newRow("row 2 column 3") << QPointF(2 * 71 + 5, 1 * 71 + 5) << 10;
    QTest::newRow("bottom right") << QPointF(566.9, 566.9) << 63;
    QTest::newRow("left of the square") << QPointF(-0.1, 5) << -1;
    // The far edge is outside: 566.9 still hits cell 63, 567 hits nothing.
    QTest::newRow("below the square") << QPointF(5, 567) << -1;
}

void ReadingAreaLayoutTest::heatmapCellAt()
{
    QFETCH(QPointF, position);
    QFETCH(int, cell);
    // The leading :: is needed because the slot has the same name and would hide the free
    // function.
    QCOMPARE(::heatmapCellAt(567, position), cell);
}

void ReadingAreaLayoutTest::pictureNeverEnlarged_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("small picture stays small")
        << QSize(100, 80) << QSize(302, 192) << QSize(100, 80);
    QTest::newRow("exact fit") << QSize(302, 192) << QSize(302, 192) << QSize(302, 192);
    // One scale serves both sides, the smaller of the two ratios and never above 1: min(302/400,
    // 192/400) = 0.48 gives 192 x 192.
    QTest::newRow("too tall") << QSize(400, 400) << QSize(302, 192) << QSize(192, 192);
    QTest::newRow("too wide") << QSize(800, 200) << QSize(400, 192) << QSize(400, 100);
    QTest::newRow("no room") << QSize(100, 100) << QSize(0, 192) << QSize(0, 0);
    QTest::newRow("no picture") << QSize(0, 0) << QSize(302, 192) << QSize(0, 0);
}

void ReadingAreaLayoutTest::pictureNeverEnlarged()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, available);
    QFETCH(QSize, shown);
    QCOMPARE(pictureDisplaySize(picture, available), shown);
}

void ReadingAreaLayoutTest::temperatureChange_data()
{
    QTest::addColumn<double>("change");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "+0.0";
    // -0.0 compares equal to zero, so it takes the plus sign although its sign bit is set.
    QTest::newRow("negative zero") << -0.0 << "+0.0";
    // The sign comes from the value before rounding, so a slight fall still reads as one.
    QTest::newRow("-0.04 keeps its minus") << -0.04 << "-0.0";
    // 1.25 is exact in binary, so this is a true tie; rounding half to even would give +1.2.
    QTest::newRow("1.25 rounds away from zero") << 1.25 << "+1.3";
    QTest::newRow("-1.25") << -1.25 << "-1.3";
    QTest::newRow("-1.5") << -1.5 << "-1.5";
    QTest::newRow("0.4") << 0.4 << "+0.4";
}

void ReadingAreaLayoutTest::temperatureChange()
{
    QFETCH(double, change);
    QFETCH(QString, text);
    QCOMPARE(formatTemperatureChange(change), text);
}

void ReadingAreaLayoutTest::wholeNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("99.5 gives 100") << 99.5 << "100";
    QTest::newRow("99.49") << 99.49 << "99";
    QTest::newRow("2047.5") << 2047.5 << "2048";
    QTest::newRow("2047.4") << 2047.4 << "2047";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("4095") << 4095.0 << "4095";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "--";
}

void ReadingAreaLayoutTest::wholeNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatWholeNumber(value), text);
}

// No application object is created, so the slots can call plain functions but must not build
// widgets or pixmaps.
QTEST_APPLESS_MAIN(ReadingAreaLayoutTest)
#include "reading_area_layout_test.moc"
