// The shift report's figures from a handful of readings: what a gap does to "time above 3500" and
// to the alert time, and which readings the per-sensor maximum may use.

#include "services/recording/shift_summary.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const Timestamp origin {std::chrono::seconds(1'765'000'000)};

// A reading at `seconds` with its highest cell at `peak` and NTC1 at `celsius` (valid unless
// negative).
MatReading reading(double seconds, int peak, double celsius = 36.0)
{
    QList<int> cells(64, 500);
    cells[20] = peak;
    QList<double> temperatures {std::max(celsius, 0.0), 33.0, 33.0, 33.0, 33.0, 24.0};
    QList<bool> valid {celsius >= 0, true, true, true, true, true};
    return MatReading(cells, temperatures, valid,
                      origin + std::chrono::microseconds(qint64(seconds * 1e6)), false);
}

} // namespace

class ShiftSummaryTest final : public QObject
{
    Q_OBJECT

private slots:
    void timeAboveAndGaps_data();
    void timeAboveAndGaps();
    void sensorMaximaUseValidReadingsOnly();
};

void ShiftSummaryTest::timeAboveAndGaps_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QList<int>>("peaks");
    QTest::addColumn<qint64>("aboveMs");
    QTest::addColumn<int>("gaps");
    // A reading holds until the next one.
    QTest::newRow("held until the next reading")
        << QList<double> {0, 0.2, 0.4, 0.6} << QList<int> {3600, 3600, 1000, 3600} << qint64(400) << 0;
    // 3500 itself is not above the threshold.
    QTest::newRow("threshold is strict") << QList<double> {0, 1, 2} << QList<int> {3500, 3501, 0}
                                         << qint64(1000) << 0;
    // The time of a gap counts towards no figure: the reading before it holds for none of it.
    QTest::newRow("a gap adds no time")
        << QList<double> {0, 3600, 3601} << QList<int> {4000, 0, 0} << qint64(0) << 1;
    QTest::newRow("a gap just over the threshold adds no time")
        << QList<double> {0, 0.5, 10.6} << QList<int> {4000, 4000, 0} << qint64(500) << 1;
    QTest::newRow("exactly ten seconds is no gap")
        << QList<double> {0, 10} << QList<int> {4000, 0} << qint64(10'000) << 0;
    // The last reading has no next one: it adds no time.
    QTest::newRow("last reading adds nothing") << QList<double> {0} << QList<int> {4095} << qint64(0) << 0;
}

void ShiftSummaryTest::timeAboveAndGaps()
{
    QFETCH(QList<double>, times);
    QFETCH(QList<int>, peaks);
    QFETCH(qint64, aboveMs);
    QFETCH(int, gaps);
    ShiftSummary summary;
    for (int i = 0; i < times.size(); ++i)
        summary.add(reading(times[i], peaks[i]));
    QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(summary.timeAboveHighPressure())
                 .count(),
             aboveMs);
    QCOMPARE(summary.gaps().size(), gaps);
    QCOMPARE(summary.peakPressure()->value, *std::max_element(peaks.begin(), peaks.end()));
}

void ShiftSummaryTest::sensorMaximaUseValidReadingsOnly()
{
    ShiftSummary summary;
    summary.add(reading(0, 100, 37.6));
    summary.add(reading(1, 100, -1));      // NTC1 invalid: its 0.0 must not count
    summary.add(reading(2, 100, 38.4));    // the highest valid value
    summary.add(reading(3, 100, 36.0));
    summary.add(reading(4, 100, 37.5));    // 37.5 is an alert: a third episode
    summary.add(reading(5, 100, 36.0));
    const auto &ntc1 = summary.sensorMaxima()[0];
    QCOMPARE(ntc1.celsius.value(), 38.4);
    QCOMPARE(ntc1.time, origin + 2s);
    // The invalid reading at 1 s interrupts the first episode.
    QCOMPARE(summary.temperatureAlertEpisodes(), 3);
    // 0 to 1 (alert), 1 to 2 (invalid: no alert), 2 to 3 (alert), 4 to 5 (alert).
    QCOMPARE(summary.temperatureAlertTime(), std::chrono::microseconds(3s));
}

QTEST_GUILESS_MAIN(ShiftSummaryTest)
#include "shift_summary_test.moc"
