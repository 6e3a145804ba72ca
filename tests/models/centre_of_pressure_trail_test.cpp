/*
 * Checks the trail of recent pressure centres: which points it keeps, how it grades their age and
 * what it does with repeated or backward timestamps. Each slot builds its own trail and feeds it
 * fixed times, so nothing depends on the clock.
 */
#include "models/centre_of_pressure_trail.h"

#include <QTest>

namespace {

using namespace std::chrono_literals;

const Timestamp origin {std::chrono::seconds(1'765'000'000)};
const CentreOfPressure middle {20, 20};
const CentreOfPressure right {20, 30};

// Reduces the trail to its times, so one comparison covers count, order and which points were
// dropped.
QList<Timestamp> timestamps(const CentreOfPressureTrail &trail)
{
    QList<Timestamp> result;
    for (const auto &point : trail.points())
        result.append(point.timestamp);
    return result;
}

} // namespace

class CentreOfPressureTrailTest : public QObject
{
    Q_OBJECT

private slots:
    // The span is measured on reading time: 60 s back from the newest, inclusive.
    void keepsTheLastSixtySecondsOfReadingTime()
    {
        CentreOfPressureTrail trail;
        trail.add(origin, middle);
        trail.add(origin + 30s, right);
        trail.add(origin + 60s, middle);
        QCOMPARE(timestamps(trail), (QList<Timestamp>{origin, origin + 30s, origin + 60s}));
        // One microsecond past the span moves the oldest allowed time to `origin + 1us`, so the
        // point at `origin` goes.
        trail.add(origin + 60s + 1us, right);
        QCOMPARE(timestamps(trail), (QList<Timestamp>{origin + 30s, origin + 60s, origin + 60s + 1us}));
        // The age is a share of the 60 s span: 30 s behind the newest gives 0.5.
        QVERIFY(qAbs(trail.age(origin + 30s + 1us) - 0.5) < 1e-9);
        QCOMPARE(trail.age(origin + 60s + 1us), 0.0);
        QCOMPARE(trail.age(origin), 1.0); // older than the span clamps to fully faded
    }

    void noContactIsAGapAndRepeatsAreIgnored()
    {
        CentreOfPressureTrail trail;
        trail.add(origin, middle);
        trail.add(origin + 1s, std::nullopt);
        trail.add(origin + 1s, right); // the same reading shown again
        QCOMPARE(trail.points().size(), 2);
        // The first point at a given time wins, so the gap stays even though the repeat carries a
        // centre.
        QVERIFY(!trail.points().last().centre);
    }

    void goingBackInTimeStartsAfresh()
    {
        CentreOfPressureTrail trail;
        trail.add(origin + 10s, middle);
        trail.add(origin + 11s, right);
        // 5 s is earlier than the newest point at 11 s, so both older points are discarded and
        // only the new one remains.
        trail.add(origin + 5s, middle);
        QCOMPARE(timestamps(trail), QList<Timestamp>{origin + 5s});
    }
};

QTEST_GUILESS_MAIN(CentreOfPressureTrailTest)
#include "centre_of_pressure_trail_test.moc"
