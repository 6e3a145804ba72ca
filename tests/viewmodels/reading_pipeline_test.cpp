// The reading pipeline alone, on a manual clock: the throttle lets the newest reading through at
// most once per interval, the streak counts every reading (published or not), and the streak and
// the history each hold one source.

#include "support/frame_fixtures.h"
#include "support/manual_clock.h"
#include "viewmodels/reading_pipeline.h"

#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const Timestamp t0{seconds(1'767'254'400)};

// Readings are told apart by the value of their cells, stamped `ms` after t0.
MatReading reading(qint64 ms, int cellValue, bool simulated = false)
{
    const MatReading decoded = MatReading::fromJson(telemetryFrame(cellValue), t0);
    return MatReading(decoded.pressures(), decoded.temperatures(), decoded.ntcValid(),
                      t0 + milliseconds(ms), simulated);
}

struct Published
{
    int cellValue;
    qint64 atMs;
    bool operator==(const Published &) const = default;
};

struct Fixture
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const nanoseconds start = clock->monotonicNow();
    QList<Published> published;
    ReadingPipeline pipeline{
        clock, [this](const MatReading &r) {
            published.append({r.pressures().first(),
                              duration_cast<milliseconds>(clock->monotonicNow() - start).count()});
        }};

    // The reading arrives `ms` after the start.
    void at(qint64 ms, int cellValue, bool simulated = false)
    {
        clock->advance(start + milliseconds(ms) - clock->monotonicNow());
        pipeline.add(reading(ms, cellValue, simulated));
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Published>)

class ReadingPipelineTest final : public QObject
{
    Q_OBJECT

private slots:
    void throttleLetsTheNewestThrough_data();
    void throttleLetsTheNewestThrough();
    void streakCountsWhatTheThrottleDrops();
    void aNewSourceStartsStreakAndHistoryAfresh();
    void closingDropsTheWaitingReading();
};

void ReadingPipelineTest::throttleLetsTheNewestThrough_data()
{
    QTest::addColumn<QList<qint64>>("arrivals");
    QTest::addColumn<QList<Published>>("expected");

    // Reading i carries cells of value 100 + i.
    QTest::newRow("spaced out") << QList<qint64>{0, 200, 400}
                                << QList<Published>{{100, 0}, {101, 200}, {102, 400}};
    QTest::newRow("burst: the newest wins")
        << QList<qint64>{0, 10, 20, 30} << QList<Published>{{100, 0}, {103, 120}};
    QTest::newRow("exactly one interval apart")
        << QList<qint64>{0, 120, 240} << QList<Published>{{100, 0}, {101, 120}, {102, 240}};
    QTest::newRow("waiting, then quiet")
        << QList<qint64>{0, 50, 300} << QList<Published>{{100, 0}, {101, 120}, {102, 300}};
    QTest::newRow("just inside the interval")
        << QList<qint64>{0, 119, 200} << QList<Published>{{100, 0}, {101, 120}, {102, 240}};
}

void ReadingPipelineTest::throttleLetsTheNewestThrough()
{
    QFETCH(QList<qint64>, arrivals);
    QFETCH(QList<Published>, expected);
    Fixture f;
    for (int i = 0; i < arrivals.size(); ++i)
        f.at(arrivals.at(i), 100 + i);
    f.clock->advance(1s);
    QCOMPARE(f.published, expected);
}

void ReadingPipelineTest::streakCountsWhatTheThrottleDrops()
{
    Fixture f;
    // Three high readings within one interval: one is published, all three count.
    for (int i = 0; i < 3; ++i)
        f.at(i * 10, 4000);
    QCOMPARE(f.published.size(), 1);
    QCOMPARE(f.pipeline.streak().count(), 3);
    QVERIFY(f.pipeline.streak().isSustained());
    f.at(500, 100);
    QCOMPARE(f.pipeline.streak().count(), 0);
}

void ReadingPipelineTest::aNewSourceStartsStreakAndHistoryAfresh()
{
    Fixture f;
    // A second apart: the history keeps one reading per second.
    for (int i = 0; i < 3; ++i)
        f.at(i * 1000, 4000);
    QVERIFY(f.pipeline.streak().isSustained());
    QCOMPARE(int(f.pipeline.history().pressureHistory().size()), 3);

    f.at(3000, 4000, true);
    QCOMPARE(f.pipeline.streak().count(), 1);
    QCOMPARE(int(f.pipeline.history().pressureHistory().size()), 1);

    // Back to the device: its earlier readings are gone too.
    f.at(4000, 4000);
    QCOMPARE(f.pipeline.streak().count(), 1);
    QCOMPARE(int(f.pipeline.history().pressureHistory().size()), 1);
}

void ReadingPipelineTest::closingDropsTheWaitingReading()
{
    Fixture f;
    f.at(0, 100);
    f.at(10, 101);
    f.pipeline.close();
    f.clock->advance(1s);
    f.at(2000, 102);
    QCOMPARE(f.published, (QList<Published>{{100, 0}}));
    QCOMPARE(f.pipeline.lastReadingTime(), std::optional<Timestamp>(t0));
}

QTEST_GUILESS_MAIN(ReadingPipelineTest)
#include "reading_pipeline_test.moc"
