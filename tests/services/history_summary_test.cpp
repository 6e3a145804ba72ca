/*
 * Records hand-made readings into a SensorHistoryService and checks the summary it returns for a
 * 5, 10 or 15 minute window. The cases fix which entries fall inside the window, when it counts as
 * complete, how the pressure figures and the persistent cell are worked out, and how a temperature
 * trend gets its status. Services are built inside the test that uses them, so no recorded data
 * passes from one test to another. Table-driven tests come in pairs: the slot ending in _data
 * fills the rows, and its partner runs once per row. Expected values sit right on a limit or just
 * beside it, so a shifted threshold or a changed comparison makes a row fail.
 */
#include "history_fixtures.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

using namespace historyfixtures;

// Test tables store their cells as type-erased values, so a type used as a column has to be known
// to Qt's metatype system.
Q_DECLARE_METATYPE(HistoryWindow)
Q_DECLARE_METATYPE(TemperatureTrendStatus)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// NaN is unequal to everything under ==, itself included, so trendRows asks std::isnan before it
// compares figures.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Subtracting infinity from itself gives NaN, so two equal infinities make a trend with an
// infinite average but a NaN change.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Builds one 8x8 grid from (index, value) pairs over a uniform background. The default of 100 is
// far below the 2200 load limit, so unnamed cells never count as loaded. Indexes must lie in
// 0..63, and a repeated index keeps its last value.
QList<int> pressuresWith(const QList<std::pair<int, int>> &cells, int background = 100)
{
    QList<int> pressures(64, background);
    for (const auto &[index, value] : cells)
        pressures[index] = value;
    return pressures;
}

// A history with one reading per temperature sample of sensor 0 (the others invalid), one second
// apart.
SensorHistoryService sensorZeroHistory(const QList<double> &values, const QList<bool> &valid)
{
    SensorHistoryService service;
    // Both lists are read at the same index, so `valid` must be at least as long as `values`. With
    // one second between samples, up to 301 of them fit in the five-minute window.
    for (qsizetype i = 0; i < values.size(); ++i) {
        QList<double> temperatures(6, 0.0);
        temperatures[0] = values[i];
        QList<bool> flags(6, false);
        flags[0] = valid[i];
        service.record(readingAt(at(seconds(i)), QList<int>(64, 100), temperatures, flags));
    }
    return service;
}

} // namespace

class HistorySummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyHistoryGivesTheEmptySummary()
    {
        const SensorHistorySummary empty = SensorHistorySummary::empty();
        QCOMPARE(empty.pressureSampleCount(), 0);
        QCOMPARE(empty.temperatureSampleCount(), 0);
        QVERIFY(!empty.isWindowComplete());
        QCOMPARE(empty.maxPressure(), 0);
        QCOMPARE(empty.averagePressure(), 0.0);
        QCOMPARE(empty.sustainedLoadPercent(), 0.0);
        QVERIFY(!empty.persistentZoneIndex());
        // The six trends exist even without data, so callers can index them by sensor without
        // checking the size first.
        QCOMPARE(empty.ntcTrends().size(), 6);
        for (int i = 0; i < 6; ++i) {
            const NtcTrend &trend = empty.ntcTrends()[i];
            QCOMPARE(trend.sensorIndex(), i);
            QCOMPARE(trend.status(), TemperatureTrendStatus::insufficientData);
            QVERIFY(!trend.latestTemperature());
            QVERIFY(!trend.temperatureChange());
        }
        const SensorHistoryService service;
        // A service that has recorded nothing must give exactly the summary checked above,
        // whichever of these windows is asked for.
        for (HistoryWindow w : {HistoryWindow::fiveMinutes, HistoryWindow::fifteenMinutes})
            QVERIFY(service.summarize(w) == empty);
    }

    void oneReading_data()
    {
        QTest::addColumn<QList<int>>("pressures");
        QTest::addColumn<double>("sustained");
        QTest::addColumn<int>("zone"); // -1: none
        // 2199 is one count below the load limit: the cell raises the maximum but gives neither a
        // zone nor sustained load.
        QTest::newRow("no cell loaded") << pressuresWith({{9, 2199}}) << 0.0 << -1;
        // All three cells are loaded in the one sample, so the tie is settled by value: 2600 at
        // cell 30 beats 2500 and 2200.
        QTest::newRow("highest loaded cell")
                << pressuresWith({{9, 2200}, {30, 2600}, {31, 2500}}) << 100.0 << 30;
        // Cell 44 is listed first, but cells are compared by index and not by the order they were
        // set, so 12 wins.
        QTest::newRow("equal values: lowest index")
                << pressuresWith({{44, 3000}, {12, 3000}}) << 100.0 << 12;
    }
    void oneReading()
    {
        QFETCH(QList<int>, pressures);
        QFETCH(double, sustained);
        QFETCH(int, zone);
        SensorHistoryService service;
        const QList<double> temperatures = {36.1, 36.2, 36.3, 36.4, 36.5, 24.0};
        // Sensor 1 is flagged invalid although it carries a plausible 36.2; its latest temperature
        // must therefore be absent, not 36.2.
        const QList<bool> valid = {true, false, true, true, true, true};
        const MatReading reading = readingAt(at(seconds(0)), pressures, temperatures, valid);
        service.record(reading);

        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.pressureSampleCount(), 1);
        QCOMPARE(s.temperatureSampleCount(), 1);
        // A single reading spans 0 s, far short of the 240 s needed.
        QVERIFY(!s.isWindowComplete());
        // With one entry the window's maximum and average must equal the reading's own figures, so
        // the reading itself supplies the expected values.
        QCOMPARE(s.maxPressure(), reading.maxPressure());
        QCOMPARE(s.averagePressure(), reading.averagePressure());
        QCOMPARE(s.sustainedLoadPercent(), sustained);
        QCOMPARE(s.persistentZoneIndex(), zone < 0 ? std::nullopt : std::optional<int>(zone));
        for (int i = 0; i < 6; ++i) {
            const NtcTrend &trend = s.ntcTrends()[i];
            QCOMPARE(trend.status(), TemperatureTrendStatus::insufficientData);
            QCOMPARE(trend.latestTemperature(),
                     valid[i] ? std::optional<double>(temperatures[i]) : std::nullopt);
            QVERIFY(!trend.temperatureChange());
        }
    }

    // Two readings `spanUs` apart: the window is complete once the span reaches 80 % of its
    // duration, in whole milliseconds.
    void windowCompleteness_data()
    {
        QTest::addColumn<HistoryWindow>("window");
        QTest::addColumn<qint64>("spanUs");
        QTest::addColumn<bool>("complete");
        // 80 % of 300 s is 240 s, and reaching the limit exactly is enough.
        QTest::newRow("5 min, 240 s") << HistoryWindow::fiveMinutes << qint64(240'000'000) << true;
        QTest::newRow("5 min, 239.999 s")
                << HistoryWindow::fiveMinutes << qint64(239'999'000) << false;
        // The span is cut down to 239999 ms, not rounded up to 240000 ms, so one missing
        // microsecond leaves the window incomplete.
        QTest::newRow("5 min, 239.999999 s")
                << HistoryWindow::fiveMinutes << qint64(239'999'999) << false;
        QTest::newRow("5 min, whole window")
                << HistoryWindow::fiveMinutes << qint64(300'000'000) << true;
        QTest::newRow("10 min, 480 s") << HistoryWindow::tenMinutes << qint64(480'000'000) << true;
        QTest::newRow("10 min, 479 s") << HistoryWindow::tenMinutes << qint64(479'000'000) << false;
        // 80 % of 900 s is 720 s, so a span that fills the ten-minute window is too short here.
        QTest::newRow("15 min, 600 s")
                << HistoryWindow::fifteenMinutes << qint64(600'000'000) << false;
        QTest::newRow("15 min, 720 s")
                << HistoryWindow::fifteenMinutes << qint64(720'000'000) << true;
    }
    void windowCompleteness()
    {
        QFETCH(HistoryWindow, window);
        QFETCH(qint64, spanUs);
        QFETCH(bool, complete);
        SensorHistoryService service;
        service.record(readingAt(at(seconds(10))));
        service.record(readingAt(at(seconds(10) + microseconds(spanUs))));
        const SensorHistorySummary s = service.summarize(window);
        // No row's span exceeds its window, so both readings are counted and only the completeness
        // flag varies.
        QCOMPARE(s.pressureSampleCount(), 2);
        QCOMPARE(s.isWindowComplete(), complete);
    }

    void tenMinutesOfHistoryInEachWindow()
    {
        SensorHistoryService service;
        // 601 readings one second apart cover 0..600 s, a span of exactly ten minutes.
        recordEverySecond(service, seconds(0), 601, [](int, Timestamp t) { return readingAt(t); });
        const SensorHistorySummary five = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(five.pressureSampleCount(), 301); // 300..600 s, the cut-off included
        QVERIFY(five.isWindowComplete());
        // The cut-off falls on 0 s, the time of the first reading, which still counts.
        QCOMPARE(service.summarize(HistoryWindow::tenMinutes).pressureSampleCount(), 601);
        const SensorHistorySummary fifteen = service.summarize(HistoryWindow::fifteenMinutes);
        QCOMPARE(fifteen.pressureSampleCount(), 601);
        QCOMPARE(fifteen.temperatureSampleCount(), 601);
        QVERIFY(!fifteen.isWindowComplete()); // 600 s of 720 s needed
    }

    void entryAtTheCutOffIsInTheWindow_data()
    {
        QTest::addColumn<qint64>("newestUs");
        QTest::addColumn<int>("count");
        // The cut-off is the newest time minus 300 s. Here it is 0 s and keeps the first reading;
        // in the next row it is 1 us and drops it.
        QTest::newRow("exactly 300 s") << qint64(300'000'000) << 2;
        QTest::newRow("300 s and 1 us") << qint64(300'000'001) << 1;
    }
    void entryAtTheCutOffIsInTheWindow()
    {
        QFETCH(qint64, newestUs);
        QFETCH(int, count);
        SensorHistoryService service;
        // The older reading has the higher peak, so the maximum reveals whether it was kept: 4000
        // if so, 3000 if not.
        service.record(readingAt(at(seconds(0)), pressuresWith({{0, 4000}})));
        service.record(readingAt(at(microseconds(newestUs)), pressuresWith({{1, 3000}})));
        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.pressureSampleCount(), count);
        QCOMPARE(s.temperatureSampleCount(), count);
        QCOMPARE(s.maxPressure(), count == 2 ? 4000 : 3000);
        // Only the newest entry in the window: the span is 0.
        if (count == 1)
            QVERIFY(!s.isWindowComplete());
    }

    void pressureFiguresOverTheWindow()
    {
        SensorHistoryService service;
        // The background is 0 here, so cell 3 alone makes up the average: 3900 / 64 = 60.9375.
        service.record(readingAt(at(seconds(0)), pressuresWith({{3, 3900}}, 0)));
        service.record(readingAt(at(seconds(1)), pressuresWith({{3, 100}}, 0)));
        service.record(readingAt(at(seconds(2)), QList<int>(64, 64)));
        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.maxPressure(), 3900);
        // Mean of the per-entry averages: (3900/64 + 100/64 + 64) / 3.
        QCOMPARE(s.averagePressure(), (3900.0 / 64 + 100.0 / 64 + 64.0) / 3);
        // Cell 3 reaches 2200 in the first sample only, so it is loaded in one of three. A high
        // maximum or average does not raise this share.
        QCOMPARE(s.sustainedLoadPercent(), 100.0 / 3);
        QCOMPARE(s.persistentZoneIndex(), std::optional<int>(3));
    }

    // Cells and their values in each of four samples; which cell persists, and for how long.
    void persistentCell_data()
    {
        QTest::addColumn<QList<QList<int>>>("samples"); // per sample: cell a value, cell b value
        QTest::addColumn<int>("zone");
        QTest::addColumn<double>("percent");
        // Cell a is 10, cell b is 50.
        QTest::newRow("2200 counts, 2199 does not")
                << QList<QList<int>>{{2199, 2200}, {2199, 2200}, {2199, 0}, {2199, 0}} << 50
                << 50.0;
        // Cell 10 is loaded in three samples with a sum of 6600, cell 50 in two with a sum of
        // 8190. The number of loaded samples is compared first, so cell 10 wins with 3 of 4.
        QTest::newRow("more loaded samples win over a larger sum")
                << QList<QList<int>>{{2200, 4095}, {2200, 4095}, {2200, 0}, {0, 0}} << 10 << 75.0;
        // Both cells are loaded twice, so the sums decide: 4400 for cell 10 against 4500 for cell
        // 50.
        QTest::newRow("equal counts: larger sum wins")
                << QList<QList<int>>{{2200, 2300}, {2200, 2200}, {0, 0}, {0, 0}} << 50 << 50.0;
        // Each cell is loaded once. The 2199 adds nothing to cell 10's count but does enter its
        // sum, 4399 against 2200.
        QTest::newRow("sum counts unloaded samples too")
                << QList<QList<int>>{{2200, 2200}, {2199, 0}, {0, 0}, {0, 0}} << 10 << 25.0;
        QTest::newRow("full tie: lower index")
                << QList<QList<int>>{{2500, 2500}, {0, 0}, {0, 0}, {0, 0}} << 10 << 25.0;
        // Cell 10 sums to 4398, yet a cell that was never loaded cannot become the persistent
        // zone.
        QTest::newRow("nothing loaded")
                << QList<QList<int>>{{2199, 2199}, {0, 0}, {0, 0}, {2199, 0}} << -1 << 0.0;
    }
    void persistentCell()
    {
        QFETCH(QList<QList<int>>, samples);
        QFETCH(int, zone);
        QFETCH(double, percent);
        SensorHistoryService service;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            service.record(readingAt(at(seconds(i)),
                                     pressuresWith({{10, samples[i][0]}, {50, samples[i][1]}}, 0)));
        }
        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.persistentZoneIndex(), zone < 0 ? std::nullopt : std::optional<int>(zone));
        QCOMPARE(s.sustainedLoadPercent(), percent);
    }

    void onlyTheFirst64CellsAreExamined()
    {
        SensorHistoryService service;
        QList<int> pressures(70, 0);
        pressures[63] = 2300;
        pressures[64] = 4000; // beyond the grid
        pressures[69] = 4000;
        service.record(readingAt(at(seconds(0)), pressures));
        // Cells missing from a short list count as not loaded, and the sample still counts in the
        // total.
        service.record(readingAt(at(seconds(1)), QList<int>{0, 2500})); // short list
        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.pressureSampleCount(), 2);
        // Cells 1 and 63 are each loaded once; cell 1 has the larger sum.
        QCOMPARE(s.persistentZoneIndex(), std::optional<int>(1));
        // Both samples contain a loaded cell, but the percentage belongs to the winning cell
        // alone: cell 1 is loaded in one of two.
        QCOMPARE(s.sustainedLoadPercent(), 50.0);
    }

    // The rows fix the order of the checks. A change of 1.5 or more either way is tested first,
    // then the average (37.5 and above elevated, 25.0 and below low), then a change of 0.5 or
    // more; whatever remains is stable.
    void trendRows_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<TemperatureTrendStatus>("status");
        using S = TemperatureTrendStatus;
        QTest::newRow("-1.5 is a rapid drop") << QList<double>{37.5, 36.0} << S::rapidDrop;
        QTest::newRow("+1.5 is a rapid rise") << QList<double>{36.0, 37.5} << S::rapidRise;
        QTest::newRow("-1.4 is only dropping") << QList<double>{36.4, 35.0} << S::dropping;
        QTest::newRow("+0.5 is rising") << QList<double>{30.0, 30.5} << S::rising;
        QTest::newRow("-0.5 is dropping") << QList<double>{30.5, 30.0} << S::dropping;
        QTest::newRow("30.0 to 30.4 is stable") << QList<double>{30.0, 30.4} << S::stable;
        QTest::newRow("30.4 to 30.0 is stable too") << QList<double>{30.4, 30.0} << S::stable;
        QTest::newRow("average exactly 37.5") << QList<double>{37.5, 37.5} << S::elevated;
        QTest::newRow("average exactly 25.0") << QList<double>{25.0, 25.0} << S::low;
        // The average is 25.05, just past the low limit, and the change of 0.1 is too small to
        // report.
        QTest::newRow("average just above 25") << QList<double>{25.0, 25.1} << S::stable;
        // A rise of 1.0 would read as rising, but the average of 38.0 is judged before the smaller
        // changes.
        QTest::newRow("rise 1.0 at average 38.0") << QList<double>{37.5, 38.5} << S::elevated;
        // Same average as the row above, but a change of 2.0 is rapid and outranks the level.
        QTest::newRow("rise 2.0 at average 38.0") << QList<double>{37.0, 39.0} << S::rapidRise;
        QTest::newRow("drop 1.0 at average 20") << QList<double>{20.5, 19.5} << S::low;
        // Change is last minus first, 0.1 here, whatever the swing between them; the average is
        // 36.025.
        QTest::newRow("change over the middle is ignored")
                << QList<double>{36.0, 39.0, 33.0, 36.1} << S::stable;
        // Every ordered comparison with NaN is false, so no limit is met and the status falls
        // through to stable.
        QTest::newRow("NaN change and average") << QList<double>{notANumber, 30.0} << S::stable;
        // The NaN spoils the average, so no level applies, but the change of 1.0 uses the two ends
        // and is still reported.
        QTest::newRow("NaN in the middle") << QList<double>{30.0, notANumber, 31.0} << S::rising;
        QTest::newRow("infinite average, NaN change")
                << QList<double>{infinity, infinity} << S::elevated;
        QTest::newRow("minus infinite average") << QList<double>{-infinity, -infinity} << S::low;
    }
    void trendRows()
    {
        QFETCH(QList<double>, values);
        QFETCH(TemperatureTrendStatus, status);
        const SensorHistoryService service
                = sensorZeroHistory(values, QList<bool>(values.size(), true));
        // The trend is held by value because the summary it comes from is a temporary that ends
        // with this statement.
        const NtcTrend trend = service.summarize(HistoryWindow::fiveMinutes).ntcTrends()[0];
        QCOMPARE(trend.sensorIndex(), 0);
        QCOMPARE(trend.status(), status);
        // Latest and change are the plain double figures, NaN included.
        const double change = values.last() - values.first();
        // Reading an empty optional is undefined behaviour; a failed QVERIFY leaves the test
        // before the dereferences below.
        QVERIFY(trend.latestTemperature() && trend.temperatureChange());
        QCOMPARE(std::isnan(*trend.temperatureChange()), std::isnan(change));
        if (!std::isnan(change))
            QVERIFY(*trend.temperatureChange() == change);
        if (!std::isnan(values.last()))
            QVERIFY(*trend.latestTemperature() == values.last());
    }

    void onlyValidSamplesMakeATrend()
    {
        // Invalid samples carry wild values that must not count.
        const SensorHistoryService service = sensorZeroHistory(
                {99.0, 36.0, 80.0, 36.2, 37.0, -40.0}, {false, true, false, true, true, false});
        // The valid samples are 36.0, 36.2 and 37.0. Were the flags ignored, the ends would be
        // 99.0 and -40.0 and the status a rapid drop.
        const NtcTrend trend = service.summarize(HistoryWindow::fiveMinutes).ntcTrends()[0];
        QCOMPARE(trend.status(), TemperatureTrendStatus::rising); // 36.0 -> 37.0
        QCOMPARE(trend.latestTemperature(), std::optional<double>(37.0));
        QVERIFY(*trend.temperatureChange() == 37.0 - 36.0);

        const SensorHistoryService single
                = sensorZeroHistory({99.0, 36.0, 80.0}, {false, true, false});
        // One valid sample is enough for a latest temperature, but a change and a status need two.
        const NtcTrend one = single.summarize(HistoryWindow::fiveMinutes).ntcTrends()[0];
        QCOMPARE(one.status(), TemperatureTrendStatus::insufficientData);
        QCOMPARE(one.latestTemperature(), std::optional<double>(36.0));
        QVERIFY(!one.temperatureChange());
    }

    // The same samples on a clinical sensor (0) and on the ambient reference (5): the room is not
    // skin, so the ambient tile never reads "elevated" or "low"; its change is told as usual.
    void ambientTellsOnlyItsChange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<TemperatureTrendStatus>("clinical");
        QTest::addColumn<TemperatureTrendStatus>("ambient");
        using S = TemperatureTrendStatus;
        QTest::newRow("cool, steady room") << QList<double>{20.0, 20.1} << S::low << S::stable;
        // Average 20.25 and change 0.5: the low level hides the rise on sensor 0, while sensor 5
        // skips the level check and reports it.
        QTest::newRow("cool room warming") << QList<double>{20.0, 20.5} << S::low << S::rising;
        QTest::newRow("hot, steady") << QList<double>{38.0, 38.0} << S::elevated << S::stable;
        QTest::newRow("hot, cooling") << QList<double>{38.5, 38.0} << S::elevated << S::dropping;
        // The average of 23.0 is in the low range, but rapid changes are judged before the level,
        // so both sensors agree.
        QTest::newRow("rapid drop") << QList<double>{24.0, 22.0} << S::rapidDrop << S::rapidDrop;
        QTest::newRow("rapid rise") << QList<double>{36.0, 38.0} << S::rapidRise << S::rapidRise;
        QTest::newRow("ordinary") << QList<double>{30.0, 30.2} << S::stable << S::stable;
    }
    void ambientTellsOnlyItsChange()
    {
        QFETCH(QList<double>, values);
        QFETCH(TemperatureTrendStatus, clinical);
        QFETCH(TemperatureTrendStatus, ambient);
        SensorHistoryService service;
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The same value goes to sensors 0 and 5, so any difference in status comes from the
            // sensor's role and not from its data.
            const double v = values.at(i);
            service.record(readingAt(at(seconds(int(i))), QList<int>(64, 0),
                                     {v, 36.0, 36.0, 36.0, 36.0, v}, QList<bool>(6, true)));
        }
        const QList<NtcTrend> trends = service.summarize(HistoryWindow::fiveMinutes).ntcTrends();
        QCOMPARE(trends[0].status(), clinical);
        QCOMPARE(trends[5].status(), ambient);
        QCOMPARE(trends[5].temperatureChange(), trends[0].temperatureChange());
    }

    void everySensorHasItsTrendTheAmbientIncluded()
    {
        SensorHistoryService service;
        service.record(readingAt(at(seconds(0)), QList<int>(64, 0),
                                 {36.0, 36.0, 36.0, 36.0, 36.0, 20.0}, QList<bool>(6, true)));
        // Sensor 4's lists end early in the second sample; sensor 2 turns invalid.
        service.record(readingAt(at(seconds(1)), QList<int>(64, 0), {36.5, 34.0, 36.0, 37.6},
                                 {true, true, false, true}));
        // Sensors 2, 4 and 5 each have two usable samples, the first and this one; the gap between
        // them does not break the trend.
        service.record(readingAt(at(seconds(2)), QList<int>(64, 0),
                                 {36.5, 34.0, 36.0, 39.0, 36.0, 22.0}, QList<bool>(6, true)));
        const QList<NtcTrend> trends = service.summarize(HistoryWindow::fiveMinutes).ntcTrends();
        QCOMPARE(trends.size(), 6);
        using S = TemperatureTrendStatus;
        // Sensor 3 averages about 37.53, which is in the elevated range, but its rise of 3.0 is
        // rapid and comes first.
        const QList<S> expected
                = {S::rising, S::rapidDrop, S::stable, S::rapidRise, S::stable, S::rapidRise};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(trends[i].sensorIndex(), i);
            QCOMPARE(trends[i].status(), expected[i]);
        }
    }

    void longTemperatureListsFeedTheirFirstSixSensors()
    {
        SensorHistoryService service;
        // Sensor 5 is invalid while the surplus entries 6 and 7 are valid, so a trend for sensor 5
        // could only come from the wrong index.
        const QList<bool> flags = {true, true, true, true, true, false, true, true};
        service.record(readingAt(at(seconds(0)), QList<int>(64, 0), QList<double>(8, 30.0), flags));
        service.record(readingAt(at(seconds(1)), QList<int>(64, 0),
                                 {31.0, 30.0, 30.0, 30.0, 30.0, 35.0, 99.0, 99.0}, flags));
        const QList<NtcTrend> trends = service.summarize(HistoryWindow::fiveMinutes).ntcTrends();
        QCOMPARE(trends.size(), 6);
        QCOMPARE(trends[0].status(), TemperatureTrendStatus::rising);
        QCOMPARE(trends[0].latestTemperature(), std::optional<double>(31.0));
        QCOMPARE(trends[1].status(), TemperatureTrendStatus::stable);
        QCOMPARE(trends[5].status(), TemperatureTrendStatus::insufficientData);
        QVERIFY(!trends[5].latestTemperature());
    }

    void summaryWindowEndsAtTheNewestReadingNotTheClock()
    {
        // Readings from long ago still summarise: the window is anchored on the newest entry.
        SensorHistoryService service;
        // The 250 readings lie ten million seconds before the fixtures' zero time, so a window
        // measured back from that time would hold none of them.
        recordEverySecond(service, seconds(-10'000'000), 250,
                          [](int, Timestamp t) { return readingAt(t); });
        const SensorHistorySummary s = service.summarize(HistoryWindow::fiveMinutes);
        QCOMPARE(s.pressureSampleCount(), 250);
        QVERIFY(s.isWindowComplete()); // 249 s >= 240 s
    }
};

// Creates an application object without a GUI, so the test runs without a display. The moc output
// is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(HistorySummaryTest)
#include "history_summary_test.moc"
