/*
 * Checks the text that the formatters produce for temperatures, clock times and scenario names.
 * Temperatures are rounded on their decimal digits as written and ignore the locale; times are
 * shown in the local zone. The time tests depend on initTestCase() fixing that zone for the
 * process before their data rows are built.
 */
#include "core/utils/formatters.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>
#include <time.h>

namespace {

// Reads the given time in the local zone on a fixed date. Microseconds are added separately
// because QTime goes no finer than milliseconds.
Timestamp localTime(int hour, int minute, int second, int microsecond = 0)
{
    const QDateTime local(QDate(2026, 1, 15), QTime(hour, minute, second), Qt::LocalTime);
    return Timestamp(std::chrono::milliseconds(local.toMSecsSinceEpoch())
                     + std::chrono::microseconds(microsecond));
}

} // namespace

class FormattersTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void temperature_data();
    void temperature();
    void temperatureIgnoresTheLocale();
    void temperatureOfTheLargestDouble();
    void time_data();
    void time();
    void timeUsesTheLocalZone();
    void scenarioKeys_data();
    void scenarioKeys();
};

void FormattersTest::initTestCase()
{
    // A fixed zone with a non-whole-hour offset and no daylight saving, so that the time tests
    // show the local conversion whatever zone the machine runs in.
    qputenv("TZ", "<+0545>-5:45");
    // Makes the C library read TZ again. POSIX counts offsets west of Greenwich, so "-5:45" means
    // UTC+05:45.
    tzset();
}

void FormattersTest::temperature_data()
{
    QTest::addColumn<double>("celsius");
    QTest::addColumn<QString>("expected");

    // The texts contain characters outside ASCII, so they are decoded explicitly as UTF-8.
    const auto row = [](const char *name, double celsius, const char *text) {
        QTest::newRow(name) << celsius << QString::fromUtf8(text);
    };
    row("37.8", 37.8, "37.8 °C");
    row("37.25 half goes up", 37.25, "37.3 °C");
    row("37.35", 37.35, "37.4 °C");
    row("36.65 as written", 36.65, "36.7 °C");
    row("36.64999", 36.64999, "36.6 °C");
    row("0.05", 0.05, "0.1 °C");
    // The double nearest to 0.15 lies slightly below it, so rounding the binary value would give
    // 0.1. The expected 0.2 comes from rounding the shortest decimal form.
    row("0.15 as written", 0.15, "0.2 °C");
    row("0.25", 0.25, "0.3 °C");
    // Only the first dropped digit decides; here it is 0, so the 5 behind it has no effect.
    row("1.005", 1.005, "1.0 °C");
    row("1.05", 1.05, "1.1 °C");
    row("2.675", 2.675, "2.7 °C");
    row("0.04", 0.04, "0.0 °C");
    row("-0.04 keeps its sign", -0.04, "-0.0 °C");
    row("-0.05 half goes away from zero", -0.05, "-0.1 °C");
    row("-0.15", -0.15, "-0.2 °C");
    row("-12.34", -12.34, "-12.3 °C");
    row("zero", 0.0, "0.0 °C");
    // The sign follows the test "below zero", which -0.0 fails, whereas -0.04 passes it and keeps
    // its minus although only zeros remain.
    row("negative zero is not below zero", -0.0, "0.0 °C");
    row("integer value", 37.0, "37.0 °C");
    // Rounding up the 9 after the point carries over and adds a digit in front.
    row("carry into the units", 9.95, "10.0 °C");
    row("carry through nines", 99.96, "100.0 °C");
    row("negative carry", -9.95, "-10.0 °C");
    row("no grouping", 12345.67, "12345.7 °C");
    // Large values are written out in full, never with an exponent.
    row("large", 1e20, "100000000000000000000.0 °C");
    row("smallest denormal", std::numeric_limits<double>::denorm_min(), "0.0 °C");
    row("not a number", std::numeric_limits<double>::quiet_NaN(), "-- °C");
    row("infinity", std::numeric_limits<double>::infinity(), "∞ °C");
    row("negative infinity", -std::numeric_limits<double>::infinity(), "-∞ °C");
}

void FormattersTest::temperature()
{
    QFETCH(double, celsius);
    QTEST(formatTemperature(celsius), "expected");
}

// French and German both write a decimal comma, so a formatter that followed the default locale
// would show it here.
void FormattersTest::temperatureIgnoresTheLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French));
    const QString french = formatTemperature(1234.56);
    QLocale::setDefault(QLocale(QLocale::German));
    const QString german = formatTemperature(1234.56);
    // Restored before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the German default in place for later tests.
    QLocale::setDefault(previous);
    QCOMPARE(french, QStringLiteral("1234.6 \u00B0C"));
    QCOMPARE(german, QStringLiteral("1234.6 \u00B0C"));
}

void FormattersTest::temperatureOfTheLargestDouble()
{
    const QString text = formatTemperature(std::numeric_limits<double>::max());
    QVERIFY(text.startsWith(QStringLiteral("17976931348623157")));
    QVERIFY(text.endsWith(QStringLiteral(".0 \u00B0C")));
    // 309 digits before the point, two characters for ".0" and three for the space, degree sign
    // and C.
    QCOMPARE(text.size(), 309 + 2 + 3);
}

void FormattersTest::time_data()
{
    QTest::addColumn<Timestamp>("timestamp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("morning") << localTime(9, 5, 3) << QStringLiteral("09:05:03");
    QTest::newRow("midnight") << localTime(0, 0, 0) << QStringLiteral("00:00:00");
    QTest::newRow("last second") << localTime(23, 59, 59) << QStringLiteral("23:59:59");
    // One microsecond short of 12:00:01, so rounding would show the next second.
    QTest::newRow("seconds are truncated")
            << localTime(12, 0, 0, 999'999) << QStringLiteral("12:00:00");
    // One microsecond before the epoch belongs to 23:59:59 UTC, which is 05:44:59 at UTC+05:45.
    // Cutting towards zero would give 05:45:00.
    QTest::newRow("before 1970") << Timestamp(std::chrono::microseconds(-1))
                                 << QStringLiteral("05:44:59");
}

void FormattersTest::time()
{
    QFETCH(Timestamp, timestamp);
    QTEST(formatTime(timestamp), "expected");
}

// Starts from a UTC instant, so it pins the offset itself without going through localTime().
void FormattersTest::timeUsesTheLocalZone()
{
    // 03:20:03 UTC is 09:05:03 at UTC+05:45.
    const Timestamp utc = std::chrono::sys_days(std::chrono::year(2026) / 1 / 15)
                          + std::chrono::hours(3) + std::chrono::minutes(20)
                          + std::chrono::seconds(3);
    QCOMPARE(formatTime(utc), QStringLiteral("09:05:03"));
}

// Six exact names gain the "mock_" prefix. Other input comes back unchanged, including different
// case, a trailing space or a name that already has the prefix.
void FormattersTest::scenarioKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("mock_empty");
    QTest::newRow("supine") << QStringLiteral("supine") << QStringLiteral("mock_supine");
    QTest::newRow("left") << QStringLiteral("left") << QStringLiteral("mock_left");
    QTest::newRow("right") << QStringLiteral("right") << QStringLiteral("mock_right");
    QTest::newRow("hotspot") << QStringLiteral("hotspot") << QStringLiteral("mock_hotspot");
    QTest::newRow("rolling") << QStringLiteral("rolling") << QStringLiteral("mock_rolling");
    QTest::newRow("capital first letter") << QStringLiteral("Hotspot") << QStringLiteral("Hotspot");
    QTest::newRow("trailing space") << QStringLiteral("left ") << QStringLiteral("left ");
    QTest::newRow("unknown") << QStringLiteral("walking") << QStringLiteral("walking");
    QTest::newRow("already a key") << QStringLiteral("mock_left") << QStringLiteral("mock_left");
    QTest::newRow("empty string") << QString() << QString();
}

void FormattersTest::scenarioKeys()
{
    QFETCH(QString, name);
    QTEST(mockModeKey(name), "key");
}

QTEST_GUILESS_MAIN(FormattersTest)
#include "formatters_test.moc"
