/*
 * Checks the simulated mat reading and the one-decimal rounding of temperatures. Scripted draws go
 * into MatReading::simulated, and the tests compare both the resulting values and the logged order
 * of draws with worked numbers. Seeded generators then cover value ranges over thousands of
 * readings and the rule that equal seeds give equal pictures. A change to the order, count or
 * bounds of the draws breaks the scripted tests even if the picture still looks right.
 */
#include "core/utils/formatters.h"
#include "models/decimal_rounding.h"
#include "models/mat_reading.h"
#include "models/random_source.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// A generator that plays back scripted values and logs every draw ("d", "b", "i120", ...), so a
// test can check both the values used and the exact order and number of draws.
class ScriptedRandom final : public RandomSource
{
public:
    // The first two draws of a reading place the primary centre, so a short list can steer the
    // position and leave the temperatures to the fallback.
    QList<double> doubles; // played in order, then `fallbackDouble`
    double fallbackDouble = 0.0;
    bool boolValue = false;
    // Receives the bound n, which lets a script tell the calls apart: 6 picks the sensor, 120 and
    // 180 are cell noise. The result is passed on as it is, so a script must keep it within
    // 0..n-1.
    std::function<int(int)> intFor = [](int) {
        return 0;
    };
    QStringList log;

    double nextDouble() override
    {
        log.append(QStringLiteral("d"));
        return doubles.isEmpty() ? fallbackDouble : doubles.takeFirst();
    }
    bool nextBool() override
    {
        log.append(QStringLiteral("b"));
        return boolValue;
    }
    int nextInt(int n) override
    {
        log.append(QStringLiteral("i%1").arg(n));
        return intFor(n);
    }
};

// Builds the log of one reading: four draws before the cells, a pair per cell, the sensor pick,
// then one double per sensor. For a sensor in 0..5 that makes 4 + 128 + 1 + 7 = 140 entries.
QStringList expectedDraws(int raisedSensor)
{
    QStringList draws
            = {QStringLiteral("d"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("d")};
    for (int i = 0; i < 64; ++i)
        draws << QStringLiteral("i120") << QStringLiteral("i180");
    draws << QStringLiteral("i6");
    for (int i = 0; i < 6; ++i) {
        // The extra bool comes right before the chosen sensor's own double, so its place in the
        // log shows which sensor was picked.
        if (i == raisedSensor)
            draws << QStringLiteral("b");
        draws << QStringLiteral("d");
    }
    return draws;
}

// Doubles compared bit-exactly but printed in full on failure (QCOMPARE on doubles is fuzzy).
QString exact(double value)
{
    return QString::number(value, 'g', 17);
}

// True when `value` carries at most one decimal (it is the double nearest to some x.y).
bool hasAtMostOneDecimal(double value)
{
    return roundToOneDecimal(value) == value;
}

} // namespace

class SimulatedReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void allZeroDrawsGiveTheReferencePicture()
    {
        ScriptedRandom random;
        const MatReading reading = MatReading::simulated(random);

        QCOMPARE(reading.pressures().size(), 64);
        // 40 + 3300 e^(-0.25/4.205) + 1350 e^(-18.64/2.205) = 3149.81...
        QCOMPARE(reading.pressures().at(10), 3150);
        // Cell 22 is row 2, column 6, next to the secondary centre at (6.2, 2.0): 40 + 3300
        // e^(-18.85/4.205) + 1350 e^(-0.04/2.205) = 1403.03.
        QCOMPARE(reading.pressures().at(22), 1403);
        QCOMPARE(reading.temperatures(), QList<double>(6, 34.7));
        QCOMPARE(reading.ntcValid(), QList<bool>(6, true));
        QVERIFY(reading.isSimulated());
        // The default script answers the sensor pick with 0. The bool for that sensor is still
        // drawn, but being false it adds nothing.
        QCOMPARE(random.log, expectedDraws(0));

        // The stamped variant makes the same picture from the same draws.
        ScriptedRandom again;
        const Timestamp madeAt{std::chrono::microseconds(1'700'000'000'123'456)};
        const MatReading stamped = MatReading::simulated(again, madeAt);
        QCOMPARE(stamped.timestamp(), madeAt);
        QCOMPARE(stamped.pressures(), reading.pressures());
        QCOMPARE(stamped.temperatures(), reading.temperatures());
        QCOMPARE(again.log, random.log);
    }

    void drawOrderFollowsTheRaisedSensor_data()
    {
        QTest::addColumn<int>("raised");
        QTest::addColumn<bool>("boolValue");
        QTest::newRow("sensor 0, not raised") << 0 << false;
        QTest::newRow("sensor 3, raised") << 3 << true;
        QTest::newRow("ambient sensor 5, raised") << 5 << true;
    }
    void drawOrderFollowsTheRaisedSensor()
    {
        QFETCH(int, raised);
        QFETCH(bool, boolValue);
        ScriptedRandom random;
        random.boolValue = boolValue;
        random.intFor = [raised](int n) {
            return n == 6 ? raised : 0;
        };

        const MatReading reading = MatReading::simulated(random);

        QCOMPARE(random.log, expectedDraws(raised));
        for (int i = 0; i < 6; ++i) {
            // Being picked is not enough: the second bool decides whether 2.6 is added, giving
            // 34.7 + 2.6 = 37.3.
            const double expected = (i == raised && boolValue) ? 37.3 : 34.7;
            QCOMPARE(exact(reading.temperatures().at(i)), exact(expected));
        }
    }

    void trueBooleansPutTheSecondaryLoadOnTheLeft()
    {
        ScriptedRandom random;
        random.boolValue = true;
        const MatReading reading = MatReading::simulated(random);
        // Secondary centre (1.4, 2.0): cell 17 (row 2, column 1) = 3991.5..., while cell 22
        // (row 2, column 6) only keeps the tail of the primary peak, 77.39.
        QCOMPARE(reading.pressures().at(17), 3992);
        QCOMPARE(reading.pressures().at(22), 77);
        // Cell 63 (row 7, column 7) is so far from both centres that only the base of 40 remains
        // after rounding.
        QCOMPARE(reading.pressures().at(63), 40);
        QCOMPARE(exact(reading.temperatures().at(0)), exact(37.3));
    }

    void cellsAreClampedAt4095()
    {
        ScriptedRandom random;
        // Primary centre exactly on cell 18 (column 2, row 2), secondary centre next to it, and
        // the largest noise: the unclamped sum is 4784.6.
        random.doubles = {0.3 / 4.6, 0.12, 0.0};
        random.boolValue = true;
        // Bounded draws give their largest value, so the noise adds 119 + 179 = 298. With the
        // primary peak at full height and the secondary centre 0.6 columns away, the sum is 40 +
        // 3300 + 1146.6 + 298 = 4784.6.
        random.intFor = [](int n) {
            return n - 1;
        };
        const MatReading reading = MatReading::simulated(random);
        QCOMPARE(reading.pressures().at(18), 4095);
        QCOMPARE(reading.maxPressure(), 4095);
    }

    void largestDrawsStayInTheDocumentedRanges()
    {
        ScriptedRandom random;
        // This is the largest double below 1. It takes 2.1 * d + 34.7 to the upper end, which
        // rounds to 36.8, or to 39.4 with the extra 2.6.
        random.fallbackDouble = 1.0 - std::numeric_limits<double>::epsilon() / 2;
        random.boolValue = true;
        random.intFor = [](int n) {
            return n == 6 ? 2 : n - 1;
        };
        const MatReading reading = MatReading::simulated(random);
        QCOMPARE(exact(reading.temperatures().at(0)), exact(36.8));
        QCOMPARE(exact(reading.temperatures().at(2)), exact(39.4));
    }

    void seededReadingsKeepTheirInvariants()
    {
        SystemRandomSource random(20261214);
        for (int n = 0; n < 2000; ++n) {
            const MatReading reading = MatReading::simulated(random);
            QCOMPARE(reading.pressures().size(), 64);
            for (int value : reading.pressures())
                QVERIFY2(value >= 40 && value <= 4095, qPrintable(QString::number(value)));
            QCOMPARE(reading.ntcValid(), QList<bool>(6, true));
            QVERIFY(reading.isSimulated());
            QCOMPARE(reading.temperatures().size(), 6);
            int raised = 0;
            for (double t : reading.temperatures()) {
                QVERIFY2(hasAtMostOneDecimal(t), qPrintable(QString::number(t, 'g', 17)));
                // The two ranges do not meet: nothing may fall between 36.8 and 37.3, so a raised
                // sensor can be counted from its value alone.
                const bool ordinary = t >= 34.7 && t <= 36.8;
                const bool elevated = t >= 37.3 && t <= 39.4;
                QVERIFY2(ordinary || elevated, qPrintable(QString::number(t, 'g', 17)));
                raised += elevated ? 1 : 0;
            }
            QVERIFY(raised <= 1);
        }
    }

    void seededGeneratorsRepeatTheirSequence()
    {
        SystemRandomSource first(7);
        SystemRandomSource second(7);
        for (int n = 0; n < 20; ++n) {
            const MatReading a = MatReading::simulated(first);
            const MatReading b = MatReading::simulated(second);
            QCOMPARE(a.pressures(), b.pressures());
            QCOMPARE(a.temperatures(), b.temperatures());
        }
    }

    void roundingToOneDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 37.25 and -0.25 are exact in binary, so these rows are true ties; rounding half to even
        // would give 37.2 and -0.2 instead.
        QTest::newRow("half goes up") << 37.25 << 37.3;
        QTest::newRow("below half") << 37.24 << 37.2;
        QTest::newRow("three quarters") << 36.75 << 36.8;
        QTest::newRow("already one decimal") << 34.7 << 34.7;
        QTest::newRow("sum just above") << 2.1 * 0.9999999999999999 + 34.7 << 36.8;
        QTest::newRow("negative half away from zero") << -0.25 << -0.3;
        QTest::newRow("carry into the units") << 36.96 << 37.0;
    }
    void roundingToOneDecimal()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(exact(roundToOneDecimal(value)), exact(expected));
    }

    void roundingAgreesWithTheDisplayedTemperature()
    {
        SystemRandomSource random(42);
        for (int n = 0; n < 5000; ++n) {
            // Produces unrounded temperatures from both the ordinary and the raised range. If
            // rounding and formatting treated a value near a tie differently, the rounded reading
            // would be displayed with another digit than the raw one.
            const double t = 2.1 * random.nextDouble() + 34.7 + (random.nextBool() ? 2.6 : 0.0);
            const double rounded = roundToOneDecimal(t);
            QCOMPARE(formatTemperature(rounded), formatTemperature(t));
        }
    }

    void roundingKeepsTheSignAndSpecialValues()
    {
        // Since -0.0 == 0.0 holds, a plain comparison would miss a lost sign; the sign bit shows
        // it.
        QVERIFY(std::signbit(roundToOneDecimal(-0.04)));
        QCOMPARE(exact(roundToOneDecimal(-0.04)), exact(-0.0));
        QVERIFY(std::isnan(roundToOneDecimal(std::numeric_limits<double>::quiet_NaN())));
        QCOMPARE(roundToOneDecimal(std::numeric_limits<double>::infinity()),
                 std::numeric_limits<double>::infinity());
    }
};

QTEST_GUILESS_MAIN(SimulatedReadingTest)
#include "simulated_reading_test.moc"
