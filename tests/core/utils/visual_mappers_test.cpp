/*
 * Checks the functions that turn pressure, risk and temperature into colours, grades and icon
 * names. Each table-driven slot is paired by name with a `_data` slot that fills the rows, and Qt
 * Test runs the slot once per row. The slots share no state, so they can run in any order. The
 * temperature slot also checks that the separate colour and grade functions agree with each other.
 */
#include "core/utils/visual_mappers.h"

#include <QTest>
#include <limits>

class VisualMappersTest final : public QObject
{
    Q_OBJECT

private slots:
    void pressureColor_data();
    void pressureColor();
    void pressureColorIsAlwaysOpaque();
    void riskColor_data();
    void riskColor();
    void temperatureGrade_data();
    void temperatureGrade();
};

void VisualMappersTest::pressureColor_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("0 is deep blue") << 0 << QRgb(0xFF0B4EA2);
    // The expected colours fit four equal steps over 0 to 4095, each 1023.75 wide, with channels
    // rounded to nearest. Here 512 / 1023.75 is 0.50012, so red goes from 11 to 11 - 11 * 0.50012
    // = 5.4987 and becomes 5. A step of 1024 would give 5.5 and round to 6.
    QTest::newRow("512 halfway blue to cyan") << 512 << QRgb(0xFF057ABC);
    QTest::newRow("1023 rounds to cyan") << 1023 << QRgb(0xFF00A6D6);
    QTest::newRow("1024 just past cyan") << 1024 << QRgb(0xFF00A6D6);
    QTest::newRow("2047 rounds to green") << 2047 << QRgb(0xFF1EC997);
    QTest::newRow("2048 just past green") << 2048 << QRgb(0xFF1EC997);
    QTest::newRow("2560 halfway green to yellow") << 2560 << QRgb(0xFF8FC877);
    QTest::newRow("3071 rounds to yellow") << 3071 << QRgb(0xFFFFC857);
    QTest::newRow("3583 halfway yellow to red") << 3583 << QRgb(0xFFFF8244);
    QTest::newRow("4095 is red") << 4095 << QRgb(0xFFFF3B30);
    QTest::newRow("below 0 takes the colour of 0") << -1 << QRgb(0xFF0B4EA2);
    QTest::newRow("int min") << std::numeric_limits<int>::min() << QRgb(0xFF0B4EA2);
    QTest::newRow("above 4095 takes the colour of 4095") << 4096 << QRgb(0xFFFF3B30);
    QTest::newRow("int max") << std::numeric_limits<int>::max() << QRgb(0xFFFF3B30);
}

void VisualMappersTest::pressureColor()
{
    QFETCH(int, value);
    QFETCH(QRgb, expected);
    // The global scope `::` is needed because the slot of the same name hides the function under
    // test. Comparing hex strings makes a mismatch print as readable colour digits.
    QCOMPARE(QString::number(::pressureColor(value).rgba(), 16), QString::number(expected, 16));
}

void VisualMappersTest::pressureColorIsAlwaysOpaque()
{
    // Walks through the whole range, since the table above only samples alpha at a few points.
    for (int value = 0; value <= 4095; ++value)
        QCOMPARE(::pressureColor(value).alpha(), 255);
}

void VisualMappersTest::riskColor_data()
{
    QTest::addColumn<RiskLevel>("level");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("low green") << RiskLevel::low << QRgb(0xFF1EC997);
    QTest::newRow("medium orange") << RiskLevel::medium << QRgb(0xFFFF9500);
    QTest::newRow("high red") << RiskLevel::high << QRgb(0xFFFF3B30);
}

void VisualMappersTest::riskColor()
{
    QFETCH(RiskLevel, level);
    QFETCH(QRgb, expected);
    QCOMPARE(::riskColor(level).rgba(), expected);
}

void VisualMappersTest::temperatureGrade_data()
{
    QTest::addColumn<double>("celsius");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<TemperatureGrade>("grade");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("icon");

    const QRgb green = 0xFF1EC997;
    const QRgb orange = 0xFFFF9500;
    const QRgb red = 0xFFFF3B30;
    const QRgb grey = 0xFF667085;
    QTest::newRow("37.19 green") << 37.19 << true << TemperatureGrade::normal << green << "check";
    // Both ends of the elevated band belong to it: 37.2 is already orange and 37.8 is still
    // orange, while 37.19 and 37.81 fall outside.
    QTest::newRow("37.2 orange") << 37.2 << true << TemperatureGrade::elevated << orange
                                 << "thermostat";
    QTest::newRow("37.3 orange, not yet an alert")
        << 37.3 << true << TemperatureGrade::elevated << orange << "thermostat";
    QTest::newRow("37.8 still orange")
        << 37.8 << true << TemperatureGrade::elevated << orange << "thermostat";
    QTest::newRow("37.81 red") << 37.81 << true << TemperatureGrade::high << red << "priority_high";
    QTest::newRow("-0.04 green") << -0.04 << true << TemperatureGrade::normal << green << "check";
    // The valid flag wins over the number: 39.0 would be red if it were valid.
    QTest::newRow("invalid at 39.0 grey")
        << 39.0 << false << TemperatureGrade::noReading << grey << "sensors_off";
    QTest::newRow("invalid at 0.0 grey")
        << 0.0 << false << TemperatureGrade::noReading << grey << "sensors_off";
}

void VisualMappersTest::temperatureGrade()
{
    QFETCH(double, celsius);
    QFETCH(bool, valid);
    QFETCH(TemperatureGrade, grade);
    QFETCH(QRgb, color);
    QFETCH(QString, icon);
    QCOMPARE(::temperatureGrade(celsius, valid), grade);
    QCOMPARE(temperatureGradeColor(grade).rgba(), color);
    // This path goes straight from the temperature to a colour, so it must land on the same colour
    // as going through the grade.
    QCOMPARE(temperatureColor(celsius, valid).rgba(), color);
    QCOMPARE(temperatureGradeIcon(grade), icon);
}

QTEST_APPLESS_MAIN(VisualMappersTest)
#include "visual_mappers_test.moc"
