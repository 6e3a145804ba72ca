/*
 * Checks how a mat reading is decoded from a JSON frame and which figures it derives from its
 * pressures, temperatures and validity flags. Some tests build readings directly, with lists of
 * unusual length, to show that the figures tolerate them. Others pass single JSON elements through
 * the static readers and through fromJson, which must bring each frame to 64 pressures, 6
 * temperatures and 6 flags whatever it contains. Tables supply the rows, and a fixed time keeps
 * the decoding tests independent of the clock.
 */
#include "models/mat_reading.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

const Timestamp fixedTime{std::chrono::microseconds(1'765'000'000'123'456)};

MatReading readingWithPressures(const QList<int> &pressures)
{
    return MatReading(pressures, QList<double>(6, 0.0), QList<bool>(6, false), fixedTime, false);
}

// Leaves the ntc key out when no value is given, so that the fallback for a missing key can be
// tested apart from a key that holds a wrong type.
QJsonObject frameWith(const QJsonValue &pressures, const QJsonValue &temperatures,
                      const QJsonValue &ntc = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject frame{{QStringLiteral("p"), pressures}, {QStringLiteral("t"), temperatures}};
    if (!ntc.isUndefined())
        frame.insert(QStringLiteral("ntc"), ntc);
    return frame;
}

// Compares exactly where a plain == falls short: NaN never equals itself, and 0.0 == -0.0 is true,
// so the sign bit is compared too. The negative underflow row depends on this.
bool sameDouble(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return actual == expected && std::signbit(actual) == std::signbit(expected);
}

} // namespace

class MatReadingTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyReadingHasNoSignal();
    void constructorKeepsFieldsAsGiven();

    void pressureFigures_data();
    void pressureFigures();
    void figuresToleratePressureListsOfAnyLength();

    void temperatureFigures_data();
    void temperatureFigures();
    void sensorValidityChecksBounds();

    void pressureElementRule_data();
    void pressureElementRule();
    void nonFinitePressureNumbersClamp();
    void temperatureElementRule_data();
    void temperatureElementRule();
    void validityRule_data();
    void validityRule();

    void emptyArraysGiveAllDefaults();
    void arraysOfOtherLengths();
    void missingOrWrongTypedKeysGiveDefaults();
    void timestampIsTheDecodingTime();
};

void MatReadingTest::emptyReadingHasNoSignal()
{
    // The empty reading stamps itself with the current time, so the test can only bracket that
    // time between two clock reads.
    const Timestamp before = nowTimestamp();
    const MatReading reading = MatReading::empty();
    const Timestamp after = nowTimestamp();

    QCOMPARE(reading.pressures(), QList<int>(64, 0));
    QCOMPARE(reading.temperatures(), QList<double>(6, 0.0));
    QCOMPARE(reading.ntcValid(), QList<bool>(6, false));
    QVERIFY(reading.timestamp() >= before && reading.timestamp() <= after);
    QVERIFY(!reading.isSimulated());
    // Index 0 is also a real cell, so the hotspot says nothing by itself; hasAnyPressureSignal
    // tells an unloaded mat from a load on the first cell.
    QCOMPARE(reading.hotspotIndex(), 0);
    QCOMPARE(reading.maxPressure(), 0);
    QCOMPARE(reading.averagePressure(), 0.0);
    QCOMPARE(reading.highPressurePointCount(), 0);
    QVERIFY(!reading.hasAnyPressureSignal());
    QCOMPARE(reading.totalPressureSum(), 0.0);
    QCOMPARE(reading.leftPressureSum(), 0.0);
    QCOMPARE(reading.rightPressureSum(), 0.0);
    QCOMPARE(reading.validClinicalTemperatureSensorCount(), 0);
    QVERIFY(!reading.hasAnyValidClinicalTemperature());
    QCOMPARE(reading.peakClinicalTemperature(), 0.0);
    QCOMPARE(reading.clinicalTemperatureAlertCount(), 0);
    QCOMPARE(reading.clinicalHyperemiaCount(), 0);
}

void MatReadingTest::constructorKeepsFieldsAsGiven()
{
    // The lists have lengths 3, 1 and 2 on purpose: the constructor neither pads nor trims, unlike
    // fromJson.
    const MatReading reading({1, 2, 3}, {36.5}, {true, false}, fixedTime, true);
    QCOMPARE(reading.pressures(), QList<int>({1, 2, 3}));
    QCOMPARE(reading.temperatures(), QList<double>({36.5}));
    QCOMPARE(reading.ntcValid(), QList<bool>({true, false}));
    QVERIFY(reading.timestamp() == fixedTime);
    QVERIFY(reading.isSimulated());
}

void MatReadingTest::pressureFigures_data()
{
    QTest::addColumn<QList<int>>("pressures");
    QTest::addColumn<int>("hotspot");
    QTest::addColumn<int>("max");
    QTest::addColumn<double>("average");
    QTest::addColumn<int>("highPoints");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");

    // Both peaks are equal and the lower index wins. Cell 10 is row 1, column 2 and counts for the
    // left side; cell 3 is in column 3 and counts only in the total. The left sum is therefore 23
    // x 100 + 4095 = 6395.
    QList<int> ties(64, 100);
    ties[10] = 4095;
    ties[3] = 4095;
    QTest::newRow("first of equal maxima wins")
            << ties << 3 << 4095 << (62 * 100 + 2 * 4095) / 64.0 << 2 << 62 * 100 + 2 * 4095.0
            << 24 * 100 + 4095.0 - 100 << 24 * 100.0;

    // The limit for a high point is exclusive. The two cells also sit in opposite corners, so each
    // side sum holds exactly one of them.
    QList<int> threshold(64, 0);
    threshold[0] = 3500;
    threshold[63] = 3501;
    QTest::newRow("3500 is not high, 3501 is")
            << threshold << 63 << 3501 << 7001 / 64.0 << 1 << 7001.0 << 3500.0 << 3501.0;

    // Columns 3 and 4 form the centre band. All 24000 units lie there, so the total is full while
    // both side sums stay at zero.
    QList<int> centre(64, 0);
    for (int row = 0; row < 8; ++row) {
        centre[row * 8 + 3] = 1000;
        centre[row * 8 + 4] = 2000;
    }
    QTest::newRow("centre band belongs to neither side")
            << centre << 4 << 2000 << 24000 / 64.0 << 0 << 24000.0 << 0.0 << 0.0;

    // Each row adds up to 36, giving 288 in total. The left takes 1 + 2 + 3 and the right 6 + 7 +
    // 8 per row, so 48 and 168; the missing 72 is the centre band.
    QList<int> columns(64, 0);
    for (int i = 0; i < 64; ++i)
        columns[i] = i % 8 + 1; // column c holds c + 1 in every row
    QTest::newRow("sides sum three columns of every row")
            << columns << 7 << 8 << 4.5 << 0 << 288.0 << 8 * (1.0 + 2 + 3) << 8 * (6.0 + 7 + 8);

    QTest::newRow("uniform load") << QList<int>(64, 4095) << 0 << 4095 << 4095.0 << 64
                                  << 64 * 4095.0 << 24 * 4095.0 << 24 * 4095.0;
}

void MatReadingTest::pressureFigures()
{
    QFETCH(QList<int>, pressures);
    const MatReading reading = readingWithPressures(pressures);
    // QTEST fetches the expected value from the column named in the string, so these names must
    // match those in the data function.
    QTEST(reading.hotspotIndex(), "hotspot");
    QTEST(reading.maxPressure(), "max");
    QTEST(reading.averagePressure(), "average");
    QTEST(reading.highPressurePointCount(), "highPoints");
    QTEST(reading.totalPressureSum(), "total");
    QTEST(reading.leftPressureSum(), "left");
    QTEST(reading.rightPressureSum(), "right");
    QCOMPARE(reading.hasAnyPressureSignal(), reading.maxPressure() > 0);
}

void MatReadingTest::figuresToleratePressureListsOfAnyLength()
{
    // An empty list must give an average of 0.0 instead of a division by zero.
    const MatReading none = readingWithPressures({});
    QCOMPARE(none.hotspotIndex(), 0);
    QCOMPARE(none.maxPressure(), 0);
    QCOMPARE(none.averagePressure(), 0.0);
    QCOMPARE(none.leftPressureSum(), 0.0);
    QVERIFY(!none.hasAnyPressureSignal());

    // Ten cells: row 0 whole and row 1 columns 0 and 1; the rest of the matrix is absent.
    const MatReading shortList = readingWithPressures({1, 1, 1, 1, 1, 1, 1, 1, 10, 10});
    // The average divides by the cells present, not by 64: (8 x 1 + 2 x 10) / 10 = 2.8.
    QCOMPARE(shortList.averagePressure(), 28 / 10.0);
    // Row 0 gives 3 to each side, and the two cells of row 1 add 20 to the left only.
    QCOMPARE(shortList.leftPressureSum(), 3 + 20.0);
    QCOMPARE(shortList.rightPressureSum(), 3.0);
    QCOMPARE(shortList.hotspotIndex(), 8);
}

void MatReadingTest::temperatureFigures_data()
{
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<QList<bool>>("valid");
    QTest::addColumn<int>("validCount");
    QTest::addColumn<double>("peak");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("hyperemia");

    // Only sensor 0 is valid, so the zeros in the other places cannot affect the counts.
    const QList<bool> onlyFirst{true, false, false, false, false, false};
    // The alert limit of 37.5 is inclusive, while hyperemia begins strictly above 37.8. The four
    // rows from here probe both sides of each limit.
    QTest::newRow("37.5 alerts without hyperemia")
            << QList<double>{37.5, 0, 0, 0, 0, 0} << onlyFirst << 1 << 37.5 << 1 << 0;
    QTest::newRow("37.8 alerts without hyperemia")
            << QList<double>{37.8, 0, 0, 0, 0, 0} << onlyFirst << 1 << 37.8 << 1 << 0;
    QTest::newRow("37.81 alerts with hyperemia")
            << QList<double>{37.81, 0, 0, 0, 0, 0} << onlyFirst << 1 << 37.81 << 1 << 1;
    QTest::newRow("37.49 is no alert")
            << QList<double>{37.49, 0, 0, 0, 0, 0} << onlyFirst << 1 << 37.49 << 0 << 0;
    // Index 5 is the ambient sensor. Clinical figures use indexes 0 to 4, so even a valid 40.0
    // here raises nothing.
    QTest::newRow("ambient sensor never counts")
            << QList<double>{0, 0, 0, 0, 0, 40.0}
            << QList<bool>{false, false, false, false, false, true} << 0 << 0.0 << 0 << 0;
    QTest::newRow("invalid clinical sensor is ignored")
            << QList<double>{39.0, 36.0, 0, 0, 0, 0}
            << QList<bool>{false, true, false, false, false, false} << 1 << 36.0 << 0 << 0;
    // Both sensors count as valid, but the peak has a floor of 0.0, so a peak of zero does not
    // prove that no sensor is valid.
    QTest::newRow("peak is never below zero")
            << QList<double>{-5.0, -1.0, 0, 0, 0, 0}
            << QList<bool>{true, true, false, false, false, false} << 2 << 0.0 << 0 << 0;
    // 38.0, 39.5, 37.6 and 37.9 alert, and all of these but 37.6 are above 37.8. The 36.0 is valid
    // but cool, and 45.0 is ambient, hence 5 valid, 4 alerts and 3 hyperemia.
    QTest::newRow("all clinical sensors hot") << QList<double>{38.0, 39.5, 37.6, 37.9, 36.0, 45.0}
                                              << QList<bool>(6, true) << 5 << 39.5 << 4 << 3;
    // The valid count looks at the flags alone, while the peak and the alerts also need a
    // temperature. With lists of unequal length the two can therefore disagree.
    QTest::newRow("valid flag beyond the temperatures is counted, its value skipped")
            << QList<double>{36.0, 36.5} << QList<bool>{true, true, true} << 3 << 36.5 << 0 << 0;
    QTest::newRow("short validity list means not valid")
            << QList<double>{38.0, 38.0, 38.0} << QList<bool>{true} << 1 << 38.0 << 1 << 1;
}

void MatReadingTest::temperatureFigures()
{
    QFETCH(QList<double>, temperatures);
    QFETCH(QList<bool>, valid);
    const MatReading reading(QList<int>(64, 0), temperatures, valid, fixedTime, false);
    QTEST(reading.validClinicalTemperatureSensorCount(), "validCount");
    QTEST(reading.peakClinicalTemperature(), "peak");
    QTEST(reading.clinicalTemperatureAlertCount(), "alerts");
    QTEST(reading.clinicalHyperemiaCount(), "hyperemia");
    QCOMPARE(reading.hasAnyValidClinicalTemperature(),
             reading.validClinicalTemperatureSensorCount() > 0);
}

void MatReadingTest::sensorValidityChecksBounds()
{
    const MatReading reading(QList<int>(64, 0), QList<double>(6, 36.0), {true, false, true},
                             fixedTime, false);
    QVERIFY(reading.isTemperatureSensorValid(0));
    QVERIFY(!reading.isTemperatureSensorValid(1));
    QVERIFY(reading.isTemperatureSensorValid(2));
    // Index 3 has a temperature but no flag, which reads as not valid. Indexes below zero or past
    // the end get the same answer, so callers need no range check.
    QVERIFY(!reading.isTemperatureSensorValid(3));
    QVERIFY(!reading.isTemperatureSensorValid(-1));
    QVERIFY(!reading.isTemperatureSensorValid(6));
}

void MatReadingTest::pressureElementRule_data()
{
    QTest::addColumn<QJsonValue>("element");
    QTest::addColumn<int>("expected");

    QTest::newRow("integer") << QJsonValue(1234) << 1234;
    // Numbers are rounded to the nearest integer, halves away from zero, and limited to 0 to 4095.
    QTest::newRow("4095.5 clamps") << QJsonValue(4095.5) << 4095;
    QTest::newRow("4094.5 rounds up") << QJsonValue(4094.5) << 4095;
    QTest::newRow("-0.4") << QJsonValue(-0.4) << 0;
    QTest::newRow("-0.5 rounds away then clamps") << QJsonValue(-0.5) << 0;
    QTest::newRow("2.5 rounds away from zero") << QJsonValue(2.5) << 3;
    QTest::newRow("2.49") << QJsonValue(2.49) << 2;
    QTest::newRow("0.5") << QJsonValue(0.5) << 1;
    // This is the largest double below 0.5. Rounding by adding 0.5 and cutting off the fraction
    // would give 1, because the sum itself rounds up to 1.0.
    QTest::newRow("just below a half") << QJsonValue(0.49999999999999994) << 0;
    QTest::newRow("just below 4094.5") << QJsonValue(4094.4999999999995) << 4094;
    QTest::newRow("4096") << QJsonValue(4096) << 4095;
    QTest::newRow("negative integer") << QJsonValue(-7) << 0;
    // The limits must apply before the value becomes an int, since converting a double outside the
    // range of int is undefined behaviour in C++.
    QTest::newRow("huge finite") << QJsonValue(1e300) << 4095;
    QTest::newRow("huge negative") << QJsonValue(-1e300) << 0;
    QTest::newRow("largest 64-bit integer")
            << QJsonValue(std::numeric_limits<qint64>::max()) << 4095;
    QTest::newRow("string 12") << QJsonValue(QStringLiteral("12")) << 12;
    QTest::newRow("string with spaces") << QJsonValue(QStringLiteral(" 12 ")) << 12;
    // The byte order mark is not a space for QString::trimmed, so trimming with that alone would
    // leave this string unreadable.
    QTest::newRow("string with Unicode spaces and BOM")
            << QJsonValue(QStringLiteral("\uFEFF\u00A012\u3000\n")) << 12;
    // A string must be a whole integer. The number 12.5 would round to 13, but the same text
    // counts as malformed and gives 0.
    QTest::newRow("string with a fraction") << QJsonValue(QStringLiteral("12.5")) << 0;
    QTest::newRow("hexadecimal") << QJsonValue(QStringLiteral("0x10")) << 16;
    QTest::newRow("hexadecimal mixed case") << QJsonValue(QStringLiteral("0xfFf")) << 4095;
    QTest::newRow("hexadecimal with sign") << QJsonValue(QStringLiteral("+0x10")) << 16;
    QTest::newRow("negative hexadecimal") << QJsonValue(QStringLiteral("-0x10")) << 0;
    // 0x1000 is 4096, one past the limit, so hexadecimal values are clamped like decimal ones.
    QTest::newRow("hexadecimal above range") << QJsonValue(QStringLiteral("0x1000")) << 4095;
    QTest::newRow("prefix without digits") << QJsonValue(QStringLiteral("0x")) << 0;
    QTest::newRow("bad hexadecimal digit") << QJsonValue(QStringLiteral("0x1g")) << 0;
    // Only the prefix is case-sensitive; the digits after 0x may be in either case.
    QTest::newRow("upper-case prefix") << QJsonValue(QStringLiteral("0X10")) << 0;
    QTest::newRow("plus sign") << QJsonValue(QStringLiteral("+12")) << 12;
    QTest::newRow("negative string") << QJsonValue(QStringLiteral("-12")) << 0;
    QTest::newRow("string above range") << QJsonValue(QStringLiteral("5000")) << 4095;
    // Too many digits for any integer type still means a large number, so it clamps to the top
    // instead of being treated as malformed.
    QTest::newRow("string beyond any integer")
            << QJsonValue(QStringLiteral("99999999999999999999999999")) << 4095;
    QTest::newRow("leading zeros") << QJsonValue(QStringLiteral("007")) << 7;
    QTest::newRow("exponent is not an integer") << QJsonValue(QStringLiteral("1e3")) << 0;
    QTest::newRow("trailing garbage") << QJsonValue(QStringLiteral("12a")) << 0;
    QTest::newRow("inner space") << QJsonValue(QStringLiteral("1 2")) << 0;
    QTest::newRow("sign alone") << QJsonValue(QStringLiteral("-")) << 0;
    QTest::newRow("empty string") << QJsonValue(QStringLiteral("")) << 0;
    QTest::newRow("blank string") << QJsonValue(QStringLiteral("  ")) << 0;
    // Only ASCII digits count, although Unicode classes these characters as decimal digits too.
    QTest::newRow("Arabic-Indic digits") << QJsonValue(QStringLiteral("\u0661\u0662")) << 0;
    // Booleans, null and containers are not converted: true gives 0, not 1.
    QTest::newRow("true") << QJsonValue(true) << 0;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
    QTest::newRow("array") << QJsonValue(QJsonArray{5}) << 0;
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("v"), 5}}) << 0;
}

void MatReadingTest::pressureElementRule()
{
    QFETCH(QJsonValue, element);
    QFETCH(int, expected);
    // Each row is read directly and then again inside a frame, at index 1, to show that fromJson
    // applies the same rule beyond the first element.
    QCOMPARE(MatReading::readPressureValue(QJsonArray{element}, 0), expected);
    const MatReading reading = MatReading::fromJson(
            frameWith(QJsonArray{element, element}, QJsonArray{}), fixedTime);
    QCOMPARE(reading.pressures().at(1), expected);
}

void MatReadingTest::nonFinitePressureNumbersClamp()
{
    // A parsed frame never holds these, but an object built in code can.
    const double infinity = std::numeric_limits<double>::infinity();
    QCOMPARE(MatReading::readPressureValue(QJsonArray{infinity}, 0), 4095);
    QCOMPARE(MatReading::readPressureValue(QJsonArray{-infinity}, 0), 0);
    // NaN fails every ordered comparison and could slip through a plain range clamp, so it needs a
    // result of its own, 0.
    QCOMPARE(MatReading::readPressureValue(QJsonArray{std::nan("")}, 0), 0);
}

void MatReadingTest::temperatureElementRule_data()
{
    QTest::addColumn<QJsonValue>("element");
    QTest::addColumn<double>("expected");

    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Temperatures accept numbers and numeric strings, but unlike pressures they are neither
    // rounded nor clamped; whatever cannot be read becomes 0.0.
    QTest::newRow("string 36.6") << QJsonValue(QStringLiteral("36.6")) << 36.6;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
    QTest::newRow("integer 37") << QJsonValue(37) << 37.0;
    QTest::newRow("real, not rounded") << QJsonValue(36.649) << 36.649;
    QTest::newRow("out of any range, not clamped") << QJsonValue(-273.5) << -273.5;
    QTest::newRow("spaces around") << QJsonValue(QStringLiteral("\t 36.6\u2003")) << 36.6;
    QTest::newRow("exponent") << QJsonValue(QStringLiteral("3.66E+1")) << 36.6;
    QTest::newRow("negative exponent") << QJsonValue(QStringLiteral("-366e-1")) << -36.6;
    QTest::newRow("plus sign") << QJsonValue(QStringLiteral("+36.5")) << 36.5;
    // Digits may be missing on one side of the point but not on both, so a lone point is rejected
    // further down.
    QTest::newRow("fraction alone") << QJsonValue(QStringLiteral(".5")) << 0.5;
    QTest::newRow("point without fraction") << QJsonValue(QStringLiteral("5.")) << 5.0;
    // The words NaN and Infinity must be spelled exactly so, with an optional sign; other cases
    // and short forms give 0.0.
    QTest::newRow("NaN") << QJsonValue(QStringLiteral("NaN")) << nan;
    QTest::newRow("signed NaN") << QJsonValue(QStringLiteral(" -NaN ")) << nan;
    QTest::newRow("Infinity") << QJsonValue(QStringLiteral("Infinity")) << infinity;
    QTest::newRow("+Infinity") << QJsonValue(QStringLiteral("+Infinity")) << infinity;
    QTest::newRow("-Infinity") << QJsonValue(QStringLiteral("-Infinity")) << -infinity;
    // A well-formed number that is too large keeps its meaning as a signed infinity, which sets it
    // apart from the 0.0 of malformed text.
    QTest::newRow("overflow gives infinity") << QJsonValue(QStringLiteral("1e400")) << infinity;
    QTest::newRow("negative overflow")
            << QJsonValue(QStringLiteral("-12.5e99999999999999999999")) << -infinity;
    QTest::newRow("underflow gives zero") << QJsonValue(QStringLiteral("1e-400")) << 0.0;
    // The value vanishes but its sign stays, so the expected result is -0.0.
    QTest::newRow("negative underflow") << QJsonValue(QStringLiteral("-0.0001e-400")) << -0.0;
    QTest::newRow("lower-case nan") << QJsonValue(QStringLiteral("nan")) << 0.0;
    QTest::newRow("abbreviated infinity") << QJsonValue(QStringLiteral("Inf")) << 0.0;
    QTest::newRow("comma decimal") << QJsonValue(QStringLiteral("36,6")) << 0.0;
    // Hexadecimal is accepted for pressures only.
    QTest::newRow("hexadecimal") << QJsonValue(QStringLiteral("0x10")) << 0.0;
    QTest::newRow("exponent without digits") << QJsonValue(QStringLiteral("1e")) << 0.0;
    QTest::newRow("exponent alone") << QJsonValue(QStringLiteral("e5")) << 0.0;
    QTest::newRow("point alone") << QJsonValue(QStringLiteral(".")) << 0.0;
    QTest::newRow("space after sign") << QJsonValue(QStringLiteral("- 1")) << 0.0;
    QTest::newRow("trailing garbage") << QJsonValue(QStringLiteral("36.6C")) << 0.0;
    QTest::newRow("empty string") << QJsonValue(QStringLiteral("")) << 0.0;
    QTest::newRow("true") << QJsonValue(true) << 0.0;
    QTest::newRow("array") << QJsonValue(QJsonArray{36.6}) << 0.0;
    QTest::newRow("object") << QJsonValue(QJsonObject{}) << 0.0;
}

void MatReadingTest::temperatureElementRule()
{
    QFETCH(QJsonValue, element);
    QFETCH(double, expected);
    const double direct = MatReading::readTemperatureValue(QJsonArray{element}, 0);
    // QVERIFY2 would otherwise report only a failed condition, so the decoded number is passed
    // along as the message.
    QVERIFY2(sameDouble(direct, expected), qPrintable(QString::number(direct)));
    const MatReading reading = MatReading::fromJson(
            frameWith(QJsonArray{}, QJsonArray{0, 0, 0, 0, 0, element}), fixedTime);
    // Index 5 is the last slot, which shows that the rule reaches the whole temperature list.
    QVERIFY(sameDouble(reading.temperatures().at(5), expected));
}

void MatReadingTest::validityRule_data()
{
    QTest::addColumn<QJsonValue>("ntc");
    QTest::addColumn<QJsonValue>("temperature");
    QTest::addColumn<bool>("valid");

    // Wraps a flag value as an ntc array with one object, so index 1 onwards has no entry and uses
    // the fallback.
    const auto entry = [](const QJsonValue &valid) {
        return QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("valid"), valid}}});
    };
    const QJsonValue warm(36.0);
    const QJsonValue undefined(QJsonValue::Undefined);
    // A boolean or numeric flag decides alone, whatever the temperature: this sensor is warm yet
    // invalid, and the next one is below zero yet valid.
    QTest::newRow("valid false") << entry(false) << warm << false;
    QTest::newRow("valid true on a cold sensor") << entry(true) << QJsonValue(-3.0) << true;
    QTest::newRow("valid 1") << entry(1) << warm << true;
    QTest::newRow("valid 0") << entry(0) << warm << false;
    QTest::newRow("valid 0.0 on a warm sensor") << entry(0.0) << warm << false;
    // Any number other than zero means valid; cutting 0.5 down to an integer first would turn it
    // into false.
    QTest::newRow("valid 0.5") << entry(0.5) << QJsonValue(0.0) << true;
    // The text is not interpreted. A flag of another type is treated as missing, and the sensor is
    // then valid if its temperature is above zero, as 36.0 is.
    QTest::newRow("valid as a string falls back") << entry(QStringLiteral("false")) << warm << true;
    QTest::newRow("valid null falls back, cold")
            << entry(QJsonValue::Null) << QJsonValue(0.0) << false;
    QTest::newRow("valid missing falls back")
            << QJsonValue(QJsonArray{QJsonObject{}}) << warm << true;
    QTest::newRow("element not an object") << QJsonValue(QJsonArray{false}) << warm << true;
    QTest::newRow("ntc not an array")
            << QJsonValue(QJsonObject{{QStringLiteral("valid"), false}}) << warm << true;
    QTest::newRow("no ntc, warm") << undefined << warm << true;
    QTest::newRow("no ntc, exactly zero") << undefined << QJsonValue(0.0) << false;
    QTest::newRow("no ntc, below zero") << undefined << QJsonValue(-0.1) << false;
    // The temperature itself decodes to NaN here, and NaN > 0 is false, so the fallback rejects it
    // without a special case.
    QTest::newRow("no ntc, NaN is not above zero")
            << undefined << QJsonValue(QStringLiteral("NaN")) << false;
    QTest::newRow("no ntc, temperature missing") << undefined << undefined << false;
}

void MatReadingTest::validityRule()
{
    QFETCH(QJsonValue, ntc);
    QFETCH(QJsonValue, temperature);
    // An undefined temperature becomes an empty array, so index 0 is truly missing rather than
    // present with a null.
    const QJsonArray temperatures
            = temperature.isUndefined() ? QJsonArray{} : QJsonArray{temperature};
    const MatReading reading
            = MatReading::fromJson(frameWith(QJsonArray{}, temperatures, ntc), fixedTime);
    QTEST(reading.ntcValid().at(0), "valid");
    QVERIFY(!reading.ntcValid().at(1)); // no temperature at index 1: not valid by the fallback
}

void MatReadingTest::emptyArraysGiveAllDefaults()
{
    const MatReading reading
            = MatReading::fromJson(frameWith(QJsonArray{}, QJsonArray{}), fixedTime);
    QCOMPARE(reading.pressures(), QList<int>(64, 0));
    QCOMPARE(reading.temperatures(), QList<double>(6, 0.0));
    QCOMPARE(reading.ntcValid(), QList<bool>(6, false));
    QVERIFY(!reading.isSimulated());
}

void MatReadingTest::arraysOfOtherLengths()
{
    // The values run from 1 to 70, so a last pressure of 64 proves that the first 64 are kept and
    // the surplus is cut from the end.
    QJsonArray seventy;
    for (int i = 0; i < 70; ++i)
        seventy.append(i + 1);
    QJsonArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(100);
    const QJsonArray eightTemperatures{36.1, 36.2, 36.3, 36.4, 36.5, 22.0, 99.0, 99.0};

    const MatReading longReading
            = MatReading::fromJson(frameWith(seventy, eightTemperatures), fixedTime);
    QCOMPARE(longReading.pressures().size(), 64);
    QCOMPARE(longReading.pressures().first(), 1);
    QCOMPARE(longReading.pressures().last(), 64);
    QCOMPARE(longReading.temperatures(), QList<double>({36.1, 36.2, 36.3, 36.4, 36.5, 22.0}));
    // Without an ntc key the fallback applies to all six sensors, the ambient one included, and
    // each is above zero.
    QCOMPARE(longReading.ntcValid(), QList<bool>(6, true));

    const MatReading shortReading
            = MatReading::fromJson(frameWith(ten, QJsonArray{37.0}), fixedTime);
    QList<int> expected(64, 0);
    for (int i = 0; i < 10; ++i)
        expected[i] = 100;
    QCOMPARE(shortReading.pressures(), expected);
    QCOMPARE(shortReading.temperatures(), QList<double>({37.0, 0, 0, 0, 0, 0}));
    // The padding zeros are not above zero, so filled-in temperatures never pass as valid
    // readings.
    QCOMPARE(shortReading.ntcValid(), QList<bool>({true, false, false, false, false, false}));
}

void MatReadingTest::missingOrWrongTypedKeysGiveDefaults()
{
    // Each key holds a plausible value of the wrong type. The comma list is not split and the
    // object key "0" is not taken as an index, so this frame decodes just like an empty one.
    const QJsonObject frame{{QStringLiteral("p"), QStringLiteral("1,2,3")},
                            {QStringLiteral("t"), QJsonObject{{QStringLiteral("0"), 37.0}}},
                            {QStringLiteral("ntc"), 5}};
    for (const QJsonObject &candidate : {frame, QJsonObject{}}) {
        const MatReading reading = MatReading::fromJson(candidate, fixedTime);
        QCOMPARE(reading.pressures(), QList<int>(64, 0));
        QCOMPARE(reading.temperatures(), QList<double>(6, 0.0));
        QCOMPARE(reading.ntcValid(), QList<bool>(6, false));
    }
}

void MatReadingTest::timestampIsTheDecodingTime()
{
    const QJsonObject frame = frameWith(QJsonArray{}, QJsonArray{});
    QVERIFY(MatReading::fromJson(frame, fixedTime).timestamp() == fixedTime);

    // Without a time argument fromJson stamps the reading itself, so the result must fall between
    // two clock reads.
    const Timestamp before = nowTimestamp();
    const Timestamp stamped = MatReading::fromJson(frame).timestamp();
    const Timestamp after = nowTimestamp();
    QVERIFY(stamped >= before && stamped <= after);
}

// The moc file included below is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(MatReadingTest)
#include "mat_reading_test.moc"
