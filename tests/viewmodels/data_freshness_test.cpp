// The freshness of the data alone, on a manual clock: recent from a frame until five seconds of
// silence, with one timer at a time however many frames come.

#include "support/manual_clock.h"
#include "viewmodels/data_freshness.h"

#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

class DataFreshnessTest final : public QObject
{
    Q_OBJECT

private slots:
    void staleFiveSecondsAfterTheLastFrame_data();
    void staleFiveSecondsAfterTheLastFrame();
    void forgottenUntilTheNextFrame();
};

void DataFreshnessTest::staleFiveSecondsAfterTheLastFrame_data()
{
    QTest::addColumn<QList<qint64>>("framesAtMs");
    QTest::addColumn<QList<qint64>>("staleAtMs");

    QTest::newRow("one frame") << QList<qint64>{0} << QList<qint64>{5000};
    QTest::newRow("a steady stream")
        << QList<qint64>{0, 650, 1300, 1950, 2600} << QList<qint64>{7600};
    QTest::newRow("last frame just before the first check")
        << QList<qint64>{0, 4999} << QList<qint64>{9999};
    // Five seconds of silence are five seconds: the check due then runs before the frame.
    QTest::newRow("a frame as the check falls due")
        << QList<qint64>{0, 5000} << QList<qint64>{5000, 10000};
}

void DataFreshnessTest::staleFiveSecondsAfterTheLastFrame()
{
    QFETCH(QList<qint64>, framesAtMs);
    QFETCH(QList<qint64>, staleAtMs);
    auto clock = std::make_shared<ManualClock>();
    const nanoseconds start = clock->monotonicNow();
    QList<qint64> staleAt;
    DataFreshness freshness(clock, [&] {
        staleAt.append(duration_cast<milliseconds>(clock->monotonicNow() - start).count());
    });
    for (const qint64 at : framesAtMs) {
        clock->advance(start + milliseconds(at) - clock->monotonicNow());
        freshness.frameArrived();
        QVERIFY(freshness.isRecent());
        QCOMPARE(clock->activeTimerCount(), 1);
    }
    clock->advance(start + milliseconds(staleAtMs.last()) - 1ms - clock->monotonicNow());
    QVERIFY(freshness.isRecent());
    clock->advance(30s);
    QVERIFY(!freshness.isRecent());
    QCOMPARE(staleAt, staleAtMs);
    QCOMPARE(clock->activeTimerCount(), 0);
}

void DataFreshnessTest::forgottenUntilTheNextFrame()
{
    auto clock = std::make_shared<ManualClock>();
    int staleCount = 0;
    DataFreshness freshness(clock, [&] { ++staleCount; });
    freshness.frameArrived();
    freshness.forget();
    QVERIFY(!freshness.isRecent());
    clock->advance(10s);
    // Forgotten is not gone stale: nobody is told.
    QCOMPARE(staleCount, 0);
    freshness.frameArrived();
    QVERIFY(freshness.isRecent());
    freshness.stop();
    clock->advance(10s);
    QCOMPARE(staleCount, 0);
}

QTEST_GUILESS_MAIN(DataFreshnessTest)
#include "data_freshness_test.moc"
