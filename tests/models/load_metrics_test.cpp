/*
 * Checks the figures derived from a mat reading: contact area, centre of pressure, left and right
 * balance, zone shares and temperature differences between sensor pairs. Small helpers build
 * readings that carry either pressures or temperatures, and the data tables hold the expected
 * results. Each figure is first computed by its own function and then compared with the bundle
 * from loadFigures, so the two routes cannot drift apart. Absent figures are optionals in the
 * results and -1 or an empty list in the tables.
 */
#include "models/load_metrics.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

MatReading pressureReading(const QList<int> &pressures)
{
    return MatReading(pressures, QList<double>(6, 0.0), QList<bool>(6, false), Timestamp {}, false);
}

// Builds a full 64-cell list from index and value pairs. An index is row * 8 + column and must lie
// in 0 to 63, because the list is written without a bounds check.
QList<int> cells(const QList<std::pair<int, int>> &loaded)
{
    QList<int> pressures(64, 0);
    for (const auto &[index, value] : loaded)
        pressures[index] = value;
    return pressures;
}

MatReading temperatureReading(const QList<double> &temperatures, const QList<bool> &valid)
{
    return MatReading(QList<int>(64, 0), temperatures, valid, Timestamp {}, false);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Works as a marker because no expected figure in the tables is negative; temperature differences
// are given without a sign.
constexpr double none = -1;

} // namespace

class LoadMetricsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every figure of a reading against hand-computed values; `none` marks an absent figure.
    void pressureFigures_data()
    {
        QTest::addColumn<QList<int>>("pressures");
        QTest::addColumn<int>("contact");
        QTest::addColumn<double>("fromSacral");
        QTest::addColumn<double>("fromLeft");
        QTest::addColumn<double>("left");
        QTest::addColumn<QList<double>>("zones"); // sacral, left/right middle, left/right thigh
        QTest::addColumn<double>("bony");

        // With no load there is nothing to divide by, so balance and shares are absent rather than
        // zero.
        QTest::newRow("all zero") << QList<int>(64, 0) << 0 << none << none << none
                                  << QList<double>{} << none;
        // Cells are 5 cm wide and positions refer to cell centres, so row 0, column 0 lies 2.5 cm
        // from both edges.
        QTest::newRow("single cell at the threshold, top left")
            << cells({{0, 200}}) << 1 << 2.5 << 2.5 << 100.0 << QList<double>{100, 0, 0, 0, 0}
            << 100.0;
        // Below the threshold: no contact and no centre, yet it is load for the shares.
        QTest::newRow("single cell below the threshold, bottom right")
            << cells({{63, 199}}) << 0 << none << none << 0.0 << QList<double>{0, 0, 0, 0, 100}
            << 0.0;
        // The sacral zone has 16 of the 64 cells (25 %) and the other four have 12 each (18.75 %).
        // The bony prominence share is sacral plus both middle zones: 25 + 18.75 + 18.75 = 62.5.
        QTest::newRow("all 4095") << QList<int>(64, 4095) << 64 << 20.0 << 20.0 << 50.0
                                  << QList<double>{25, 18.75, 18.75, 18.75, 18.75} << 62.5;
        // Row 2 either side of the middle line: centroid (1000 x 3.5 + 3000 x 4.5) / 4000 cells.
        QTest::newRow("two cells across the middle line")
            << cells({{19, 1000}, {20, 3000}}) << 2 << 12.5 << 21.25 << 25.0
            << QList<double>{0, 25, 75, 0, 0} << 100.0;
        // Cell 0 is too light for contact, so the centre is that of cell 47 alone: row 5 gives 5.5
        // x 5 = 27.5 and column 7 gives 7.5 x 5 = 37.5. Its 100 still makes up 25 % of the load of
        // 400.
        QTest::newRow("contact only where at or above 200")
            << cells({{0, 100}, {47, 300}}) << 1 << 27.5 << 37.5 << 25.0
            << QList<double>{25, 0, 0, 0, 75} << 25.0;
        // The negative value counts as zero load. If it were summed, the total would be -100 and
        // the shares would be meaningless.
        QTest::newRow("short list with a negative value")
            << QList<int>{-500, 400} << 1 << 2.5 << 7.5 << 100.0 << QList<double>{100, 0, 0, 0, 0}
            << 100.0;
        QList<int> longList(64, 0);
        longList.append(4095);
        QTest::newRow("cells past the 64th are ignored")
            << longList << 0 << none << none << none << QList<double>{} << none;
    }
    void pressureFigures()
    {
        QFETCH(QList<int>, pressures);
        QFETCH(int, contact);
        QFETCH(double, fromSacral);
        QFETCH(double, fromLeft);
        QFETCH(double, left);
        QFETCH(QList<double>, zones);
        QFETCH(double, bony);
        const MatReading reading = pressureReading(pressures);

        QCOMPARE(contactCellCount(reading), contact);
        QCOMPARE(contactAreaCm2(reading), contact * 25.0);

        const auto centre = centreOfPressure(reading);
        // The centre needs contact cells while the balance needs only some load, so the two are
        // checked for presence separately.
        QCOMPARE(centre.has_value(), fromSacral != none);
        if (centre) {
            QCOMPARE(centre->fromSacralEdgeCm, fromSacral);
            QCOMPARE(centre->fromLeftEdgeCm, fromLeft);
        }

        const auto balance = leftRightBalance(reading);
        QCOMPARE(balance.has_value(), left != none);
        if (balance) {
            QCOMPARE(balance->leftPercent, left);
            QCOMPARE(balance->rightPercent, 100.0 - left);
        }

        const auto shares = zoneShares(reading);
        QCOMPARE(shares.has_value(), !zones.isEmpty());
        if (shares) {
            // The expected list must follow the order of the LoadZone indexes and hold an entry
            // for each zone.
            for (int i = 0; i < loadZoneCount; ++i)
                QCOMPARE(shares->percent[i], zones[i]);
            QCOMPARE(shares->bonyProminencePercent, bony);
        }

        // The one-pass bundle gives the very same figures.
        const LoadFigures figures = loadFigures(reading);
        QCOMPARE(figures.contactCells, contact);
        // Comparing the optionals themselves covers absence as well as the values.
        QCOMPARE(figures.centre, centre);
        QCOMPARE(figures.balance, balance);
        QCOMPARE(figures.zones, shares);
    }

    // The five zones are the hotspot zones: same rows, same halves, for every cell.
    void zonesMatchTheHotspotZoneNames()
    {
        for (int cell = 0; cell < 64; ++cell) {
            const QString key = hotspotZoneKey(cell, PatientPostureMode::seated);
            const LoadZone zone = loadZoneOfCell(cell);
            // The last branch takes whatever zone is left as the right thigh, so a new LoadZone
            // value would need its own branch here.
            const QString expected = zone == LoadZone::sacral      ? "zone_sacrum_coccyx"
                : zone == LoadZone::leftMiddle                     ? "zone_left_ischium"
                : zone == LoadZone::rightMiddle                    ? "zone_right_ischium"
                : zone == LoadZone::leftThigh                      ? "zone_left_thigh"
                                                                   : "zone_right_thigh";
            QCOMPARE(key, expected);
        }
    }

    void shiftSign()
    {
        // The shift is measured from the middle line at 20 cm and is positive to the right: column
        // 7 is centred at 37.5, and 37.5 - 20 = 17.5.
        const auto right = centreOfPressure(pressureReading(cells({{7, 1000}})));
        QVERIFY(right);
        QCOMPARE(right->lateralShiftCm(), 17.5);
        const auto left = centreOfPressure(pressureReading(cells({{0, 1000}})));
        QCOMPARE(left->lateralShiftCm(), -17.5);
    }

    // Pair NTC1 (index 0, left) / NTC2 (index 1, right); `none` marks an absent figure.
    void asymmetry_data()
    {
        QTest::addColumn<double>("leftTemperature");
        QTest::addColumn<double>("rightTemperature");
        QTest::addColumn<bool>("leftValid");
        QTest::addColumn<bool>("rightValid");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("difference");
        QTest::addColumn<int>("warmer");

        // The difference is reported even when it is too small to flag; here -1 means that no
        // sensor is named as warmer.
        QTest::newRow("0.99 below the default") << 36.01 << 37.0 << true << true << 1.0 << 0.99 << -1;
        QTest::newRow("1.00 flags the right") << 36.0 << 37.0 << true << true << 1.0 << 1.0 << 1;
        // 37.3 - 36.3 is a hair under 1.0 in binary floating point.
        QTest::newRow("1.00 by decimal values flags the left")
            << 37.3 << 36.3 << true << true << 1.0 << 1.0 << 0;
        QTest::newRow("equal") << 36.5 << 36.5 << true << true << 1.0 << 0.0 << -1;
        // One unusable side removes the difference altogether, so a faulty sensor cannot raise a
        // flag.
        QTest::newRow("left invalid") << 36.0 << 38.0 << false << true << 1.0 << none << -1;
        QTest::newRow("right invalid") << 38.0 << 36.0 << true << false << 1.0 << none << -1;
        QTest::newRow("NaN") << notANumber << 36.0 << true << true << 1.0 << none << -1;
        QTest::newRow("infinite") << 36.0 << std::numeric_limits<double>::infinity() << true
                                  << true << 1.0 << none << -1;
        QTest::newRow("lower threshold setting") << 36.0 << 36.5 << true << true << 0.5 << 0.5 << 1;
        // A threshold that is NaN or zero switches off flagging only; the difference of 3.0 is
        // still given.
        QTest::newRow("unusable threshold flags nothing")
            << 36.0 << 39.0 << true << true << notANumber << 3.0 << -1;
        QTest::newRow("zero threshold flags nothing")
            << 36.0 << 39.0 << true << true << 0.0 << 3.0 << -1;
    }
    void asymmetry()
    {
        QFETCH(double, leftTemperature);
        QFETCH(double, rightTemperature);
        QFETCH(bool, leftValid);
        QFETCH(bool, rightValid);
        QFETCH(double, threshold);
        QFETCH(double, difference);
        QFETCH(int, warmer);
        const MatReading reading = temperatureReading(
            {leftTemperature, rightTemperature, 36.0, 36.0, 36.0, 22.0},
            {leftValid, rightValid, true, true, true, true});

        const TemperatureAsymmetry result = temperatureAsymmetry(reading, 0, 1, threshold);
        QCOMPARE(result.difference.has_value(), difference != none);
        // Decimal temperatures are not exact in binary, so 37.0 - 36.01 only comes close to 0.99
        // and needs a tolerance.
        if (result.difference)
            QVERIFY(std::abs(*result.difference - difference) < 1e-9);
        QCOMPARE(result.warmerIndex.value_or(-1), warmer);
        QCOMPARE(result.isFlagged(), warmer >= 0);
    }

    void bothPairsInOrder()
    {
        // NTC4 warmer than NTC3 by 1.2; the thigh pair is even; short lists leave NTC5 out.
        const MatReading reading =
            temperatureReading({36.0, 36.0, 36.0, 37.2}, {true, true, true, true});
        const QList<TemperatureAsymmetry> pairs = temperatureAsymmetries(reading);
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[0].leftIndex, 0);
        QCOMPARE(pairs[0].rightIndex, 1);
        QVERIFY(!pairs[0].isFlagged());
        QCOMPARE(pairs[1].leftIndex, 2);
        QCOMPARE(pairs[1].warmerIndex, std::optional<int>(3));
        QCOMPARE(loadFigures(reading).asymmetries, pairs);

        // A validity flag without a temperature behind it is no reading.
        const MatReading shortList = temperatureReading({36.0}, {true, true});
        // A pair keeps its place in the list even without a difference, so index 0 can be read
        // here.
        QVERIFY(!temperatureAsymmetries(shortList)[0].difference);
    }
};

QTEST_GUILESS_MAIN(LoadMetricsTest)
#include "load_metrics_test.moc"
