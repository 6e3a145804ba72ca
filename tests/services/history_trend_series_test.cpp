#include "services/history_trend_series.h"

#include "history_fixtures.h"

#include <QTest>
#include <cmath>

using namespace historyfixtures;

class HistoryTrendSeriesTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyHistoryHasNoLinesAndNoRange()
    {
        const SensorHistoryService history;
        const TrendSeriesSet set = historyTrendSeries(history, HistoryWindow::fiveMinutes);
        QVERIFY(!set.range);
        QVERIFY(set.peakPressure.isEmpty());
        QVERIFY(set.temperatures[0].isEmpty());
    }

    // The window ends at the newest reading and spans its full length; older entries stay out.
    void windowEndsAtTheNewestReading()
    {
        SensorHistoryService history;
        recordEverySecond(history, seconds(0), 400, [](int, Timestamp t) { return readingAt(t); });
        const TrendSeriesSet set = historyTrendSeries(history, HistoryWindow::fiveMinutes);
        QVERIFY(set.range);
        QCOMPARE(set.range->second, trendSeconds(at(seconds(399))));
        QCOMPARE(set.range->second - set.range->first, 300.0);
        // 99 .. 399 inclusive: the cut-off itself is inside, as in the summary.
        QCOMPARE(set.peakPressure.size(), 301);
        QCOMPARE(set.peakPressure.first().seconds, trendSeconds(at(seconds(99))));
    }

    void valuesOfOneEntry()
    {
        SensorHistoryService history;
        QList<int> cells(64, 0);
        cells[0] = 1000; // left
        cells[7] = 3000; // right
        history.record(readingAt(at(seconds(0)), cells, {36.5, 37.0, 38.0, 0, 36.0, 22.0},
                                 {true, true, true, false, true, true}));
        const TrendSeriesSet set = historyTrendSeries(history, HistoryWindow::fiveMinutes);
        QCOMPARE(set.peakPressure.first().value, 3000.0);
        QCOMPARE(set.meanPressure.first().value, 4000.0 / 64);
        QCOMPARE(set.leftSharePercent.first().value, 25.0);
        QCOMPARE(set.temperatures[2].first().value, 38.0);
        // An invalid sensor is a gap, not a fall to 0 °C.
        QVERIFY(std::isnan(set.temperatures[3].first().value));
    }

    // A pause in the data breaks the lines: the chart never draws across missing minutes.
    void pausesBreakTheLines()
    {
        SensorHistoryService history;
        history.record(readingAt(at(seconds(0))));
        history.record(readingAt(at(seconds(1))));
        history.record(readingAt(at(seconds(61)), QList<int>(64, 0)));
        const TrendSeriesSet set = historyTrendSeries(history, HistoryWindow::fiveMinutes);
        const TrendPoints &share = set.leftSharePercent;
        // Three samples and one break between the second and third; no load is a gap too.
        QCOMPARE(share.size(), 4);
        QVERIFY(std::isnan(share[2].value));
        QVERIFY(share[2].seconds > share[1].seconds && share[2].seconds < share[3].seconds);
        QVERIFY(std::isnan(share[3].value));
        QCOMPARE(set.peakPressure.size(), 4);
    }
};

QTEST_GUILESS_MAIN(HistoryTrendSeriesTest)
#include "history_trend_series_test.moc"
