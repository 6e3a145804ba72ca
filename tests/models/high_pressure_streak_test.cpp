/*
 * Feeds readings one at a time into a HighPressureStreak and checks how many high ones stand in a
 * row and whether the run counts as sustained. The table test replays a string per row, and the
 * second test pushes the count up to its cap and then breaks it. A new streak is built for each
 * row, so nothing carries over.
 */
#include "models/high_pressure_streak.h"

#include <QTest>

// Readings given as a string: 'H' has a high-pressure point, '.' has none.
class HighPressureStreakTest final : public QObject
{
    Q_OBJECT

private slots:
    void countsReadingsInARow_data();
    void countsReadingsInARow();
    void stopsAtTheCapAndStillStartsAgain();
};

void HighPressureStreakTest::countsReadingsInARow_data()
{
    QTest::addColumn<QString>("readings");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("sustained");

    QTest::newRow("nothing yet") << "" << 0 << false;
    QTest::newRow("one high") << "H" << 1 << false;
    QTest::newRow("two high: not yet sustained") << "HH" << 2 << false;
    QTest::newRow("three high: sustained") << "HHH" << 3 << true;
    QTest::newRow("four high") << "HHHH" << 4 << true;
    QTest::newRow("one reading without breaks it") << "HHHH." << 0 << false;
    QTest::newRow("starts again after a break") << "HHH.HH" << 2 << false;
    QTest::newRow("sustained again after a break") << "HH.HHH" << 3 << true;
    QTest::newRow("only readings without") << "...." << 0 << false;
}

void HighPressureStreakTest::countsReadingsInARow()
{
    QFETCH(QString, readings);
    QFETCH(int, count);
    QFETCH(bool, sustained);

    HighPressureStreak streak;
    for (const QChar reading : readings)
        streak.add(reading == u'H');
    QCOMPARE(streak.count(), count);
    QCOMPARE(streak.isSustained(), sustained);
    // The static overload judges a bare count and must agree with the object, with 3 as the lowest
    // sustained count.
    QCOMPARE(HighPressureStreak::isSustained(count), sustained);
}

void HighPressureStreakTest::stopsAtTheCapAndStillStartsAgain()
{
    HighPressureStreak streak;
    // Stopping one short of the cap shows that 998 is still counted normally, so the cap itself is
    // exactly 999.
    for (int i = 0; i < HighPressureStreak::cap - 1; ++i)
        streak.add(true);
    QCOMPARE(streak.count(), 998);
    streak.add(true);
    QCOMPARE(streak.count(), 999);
    for (int i = 0; i < 5000; ++i)
        streak.add(true);
    QCOMPARE(streak.count(), 999);
    QVERIFY(streak.isSustained());

    // A capped streak must still drop straight to 0.
    streak.add(false);
    QCOMPARE(streak.count(), 0);
    streak.add(true);
    QCOMPARE(streak.count(), 1);
}

QTEST_APPLESS_MAIN(HighPressureStreakTest)
#include "high_pressure_streak_test.moc"
