/*
 * Pins the advice derived from a mat reading, a sustained-pressure flag and a posture mode.
 * Helpers build 64 pressures with chosen sums per side and six temperatures, and table rows feed
 * them to IntelligentRecommendation just below, at or above each limit. Where several rules could
 * apply, the rows also fix which one wins: warm skin comes before the sustained flag, that before
 * a dominant side, and that before an elevated peak, with monitoring or the safe state left for
 * the rest. Further tests pin the English wording, the number format in each supported language,
 * and that posture leaves level and picture unchanged.
 */
#include "core/localization/app_localizations.h"
#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"

#include <QTest>
#include <optional>

namespace {

// Spreads `total` over the given cells as evenly as integers allow.
void spread(QList<int> &pressures, const QList<int> &cells, int total)
{
    // The first total % count cells take one unit more, so the sum is exact. For 9500 over 23
    // cells the quotient is 413 and the remainder 1: one cell gets 414, the others 413. An empty
    // list writes nothing and never reaches the division.
    const int count = static_cast<int>(cells.size());
    for (int k = 0; k < count; ++k)
        pressures[cells[k]] = total / count + (k < total % count ? 1 : 0);
}

QList<int> cellsOfColumns(int firstColumn, int lastColumn)
{
    // Both column bounds are inclusive and cells come out row by row, so columns 0 to 2 give 24
    // cells starting with cell 0, and columns 3 to 4 give 16.
    QList<int> cells;
    for (int row = 0; row < 8; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column)
            cells.append(row * 8 + column);
    }
    return cells;
}

// Pressures with the given sums over the left columns (0-2), the centre band (3-4) and the right
// columns (5-7); cell 0 (left) then carries `peak` and the rest of the left sum is spread.
QList<int> sidedPressures(int leftSum, int centreSum, int rightSum, int peak)
{
    QList<int> pressures(64, 0);
    QList<int> left = cellsOfColumns(0, 2);
    // Cell 0 comes first in the list and has to leave it, or spread would overwrite the peak. The
    // other 23 left cells then share leftSum - peak, which keeps the left sum as asked.
    left.removeFirst();
    pressures[0] = peak;
    // The peak is the reading's maximum only while the spread values stay below it. With sums of
    // 12000, 12000 and 6000 the centre cells hold 750 and the right ones 250, well under the peaks
    // used here.
    spread(pressures, left, leftSum - peak);
    spread(pressures, cellsOfColumns(3, 4), centreSum);
    spread(pressures, cellsOfColumns(5, 7), rightSum);
    return pressures;
}

QList<int> uniformPressures(int value)
{
    return QList<int>(64, value);
}

// Five clinical sensors at `clinical` (valid) and the ambient one at 24.0.
QList<double> temperaturesAt(double clinical)
{
    // The ambient value must come last: index 5 is the ambient sensor, indexes 0 to 4 the clinical
    // ones, and the validity lists follow the same order.
    QList<double> t(5, clinical);
    t.append(24.0);
    return t;
}

const QList<bool> allValid(6, true);
const QList<bool> noneValid(6, false);

MatReading reading(const QList<int> &pressures, const QList<double> &temperatures,
                   const QList<bool> &valid)
{
    return MatReading(pressures, temperatures, valid, Timestamp{}, false);
}

} // namespace

// Registers the enums with Qt's meta-type system, through which addColumn stores row values and
// QFETCH reads them back. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RiskLevel)
Q_DECLARE_METATYPE(PatientPostureMode)

class RecommendationTest : public QObject
{
    Q_OBJECT

private slots:
    // One row per rule boundary: the reading, the flag and the mode in, the rule's level, picture
    // and keys out. Keys are compared through the catalog, so every language is covered by the
    // lookup and the English texts are pinned separately below.
    void rules_data()
    {
        // Each row below must stream one value per column in exactly this order and with these
        // types.
        QTest::addColumn<QList<int>>("pressures");
        QTest::addColumn<QList<double>>("temperatures");
        QTest::addColumn<QList<bool>>("valid");
        QTest::addColumn<bool>("sustained");
        QTest::addColumn<PatientPostureMode>("mode");
        QTest::addColumn<RiskLevel>("level");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("actionKey");
        QTest::addColumn<QString>("messageKey");

        const auto seated = PatientPostureMode::seated;
        const auto supine = PatientPostureMode::supine;
        const QString skin = "assets/revisar_piel.png";
        const QString alert = "assets/alerta_presion.png";
        // The turn picture points away from the loaded side: left-dominant rows expect turnRight
        // and right-dominant ones turnLeft.
        const QString turnLeft = "assets/girar_izq.png";
        const QString turnRight = "assets/girar_der.png";
        const QString safe = "assets/estado_seguro.png";
        // An even load that triggers no pressure rule: the average is 400, under 900, and the left
        // and right columns hold 9600 each. In rows using it, temperatures, validity or the
        // sustained flag decide.
        const QList<int> quiet = uniformPressures(400);

        QTest::newRow("empty reading waits")
                << QList<int>(64, 0) << QList<double>(6, 0.0) << noneValid << false << seated
                << RiskLevel::medium << safe << "rec_wait_title"
                << "rec_wait_action"
                << "rec_wait_empty";
        // Differs from the empty reading only in the message key: there is pressure to report, but
        // no valid clinical temperature to judge it with.
        QTest::newRow("pressure without clinical sensors waits")
                << quiet << temperaturesAt(36.0) << noneValid << false << supine
                << RiskLevel::medium << safe << "rec_wait_title"
                << "rec_wait_action"
                << "rec_wait_pressure";
        // All six sensors read 40.0, far over the skin limit, yet only the ambient one is valid.
        // Counting it as clinical would turn this row into a skin warning.
        QTest::newRow("ambient sensor alone is not clinical")
                << quiet << QList<double>(6, 40.0)
                << QList<bool>{false, false, false, false, false, true} << false << seated
                << RiskLevel::medium << safe << "rec_wait_title"
                << "rec_wait_action"
                << "rec_wait_pressure";

        // Three rules compete here: 38.0 is over the skin limit, the sustained flag is set, and
        // the left side dominates with a share of 0.4 against 0.2. The skin rule must be tried
        // first.
        QTest::newRow("38.0 outranks a sustained streak and a side")
                << sidedPressures(12000, 12000, 6000, 3600) << temperaturesAt(38.0) << allValid
                << true << supine << RiskLevel::high << skin << "rec_skin_title"
                << "rec_skin_action"
                << "rec_skin_message";
        QTest::newRow("37.81 is hyperemia") << quiet << temperaturesAt(37.81) << allValid << false
                                            << seated << RiskLevel::high << skin << "rec_skin_title"
                                            << "rec_skin_action"
                                            << "rec_skin_message";
        // The skin limit is exclusive, so 37.8 does not reach it, but it is above the 37.2 where
        // the safe state ends. That leaves monitoring.
        QTest::newRow("37.8 is not hyperemia and not safe")
                << quiet << temperaturesAt(37.8) << allValid << false << seated << RiskLevel::medium
                << safe << "rec_monitor_title"
                << "rec_monitor_action"
                << "rec_monitor_message_seated";
        // The five valid sensors decide: the clinical ones among them read 36.0, so the result is
        // safe. Taking the maximum without looking at validity would give 39.0 and a skin warning.
        QTest::newRow("invalid sensor at 39.0 is ignored")
                << quiet << QList<double>{39.0, 36.0, 36.0, 36.0, 36.0, 24.0}
                << QList<bool>{false, true, true, true, true, true} << false << seated
                << RiskLevel::low << safe << "rec_safe_title"
                << "rec_safe_action"
                << "rec_safe_message_seated";

        // The peak is only 2500, so the flag passed in, not the pressure of this one reading,
        // selects the rule. It also wins over the left dominance that the same pressures show when
        // the flag is off.
        QTest::newRow("sustained, seated")
                << sidedPressures(12000, 12000, 6000, 2500) << temperaturesAt(36.0) << allValid
                << true << seated << RiskLevel::high << alert << "rec_prolonged_title"
                << "rec_prolonged_action"
                << "rec_prolonged_message_seated";
        // No sensor is valid, which would normally mean waiting; the sustained flag has to be
        // checked before that rule.
        QTest::newRow("sustained, supine")
                << quiet << QList<double>(6, 0.0) << noneValid << true << supine << RiskLevel::high
                << alert << "rec_prolonged_title"
                << "rec_prolonged_action"
                << "rec_prolonged_message_supine";

        // A side dominates when its share exceeds the other side's by more than 0.16 and the peak
        // is above 1800. Here the shares are 12000 / 30000 = 0.4 and 6000 / 30000 = 0.2, and 0.2 +
        // 0.16 = 0.36 is less than 0.4.
        QTest::newRow("left dominant, peak 2500")
                << sidedPressures(12000, 12000, 6000, 2500) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::medium << turnRight << "rec_left_title_seated"
                << "rec_left_action_seated"
                << "rec_left_message_seated";
        // The side rule turns from medium to high only above 3000; the row after this one holds
        // the limit itself.
        QTest::newRow("left dominant, peak 3001, supine")
                << sidedPressures(12000, 12000, 6000, 3001) << temperaturesAt(36.0) << allValid
                << false << supine << RiskLevel::high << turnRight << "rec_left_title_supine"
                << "rec_left_action_supine"
                << "rec_left_message_supine";
        QTest::newRow("left dominant, peak 3000 stays medium")
                << sidedPressures(12000, 12000, 6000, 3000) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::medium << turnRight << "rec_left_title_seated"
                << "rec_left_action_seated"
                << "rec_left_message_seated";
        // The shares are still 0.4 and 0.2, so only the peak limit stops the side rule. The
        // average of 30000 / 64, about 469, and 36.0 degrees then satisfy the safe state.
        QTest::newRow("peak 1800 makes no side dominant")
                << sidedPressures(12000, 12000, 6000, 1800) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::low << safe << "rec_safe_title"
                << "rec_safe_action"
                << "rec_safe_message_seated";
        QTest::newRow("peak 1801 does")
                << sidedPressures(12000, 12000, 6000, 1801) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::medium << turnRight << "rec_left_title_seated"
                << "rec_left_action_seated"
                << "rec_left_message_seated";
        // Shares 0.5 and 0.34: 0.34 + 0.16 is exactly 0.5 in double arithmetic, not more.
        QTest::newRow("share difference exactly at the margin")
                << sidedPressures(15000, 4800, 10200, 2500) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::low << safe << "rec_safe_title"
                << "rec_safe_action"
                << "rec_safe_message_seated";
        // One more unit on the left makes the total 30001 and the shares about 0.50002 and
        // 0.33999. Their difference of about 0.16003 just passes the margin.
        QTest::newRow("share difference just above the margin")
                << sidedPressures(15001, 4800, 10200, 2500) << temperaturesAt(36.0) << allValid
                << false << seated << RiskLevel::medium << turnRight << "rec_left_title_seated"
                << "rec_left_action_seated"
                << "rec_left_message_seated";

        // Mirror of the left case: the peak sits in the right half.
        QList<int> rightHeavy(64, 0);
        for (int row = 0; row < 8; ++row) {
            // Only the column is flipped, so columns 0 to 2 land on 7 to 5 and the centre band
            // maps onto itself. Cell 0 with its 3500 becomes cell 7.
            for (int column = 0; column < 8; ++column)
                rightHeavy[row * 8 + (7 - column)]
                        = sidedPressures(12000, 12000, 6000, 3500)[row * 8 + column];
        }
        // A peak of 3500 would also pass the elevated limit of 3100, so this row shows that the
        // side rule is tried before the elevated one.
        QTest::newRow("right dominant, peak 3500, seated")
                << rightHeavy << temperaturesAt(36.0) << allValid << false << seated
                << RiskLevel::high << turnLeft << "rec_right_title_seated"
                << "rec_right_action_seated"
                << "rec_right_message_seated";
        QTest::newRow("right dominant, supine")
                << rightHeavy << temperaturesAt(36.0) << allValid << false << supine
                << RiskLevel::high << turnLeft << "rec_right_title_supine"
                << "rec_right_action_supine"
                << "rec_right_message_supine";

        QList<int> peak3101 = uniformPressures(400);
        peak3101[27] = 3101; // centre band: no side dominance
        // QList copies share data until one is written to, so changing this copy leaves peak3101
        // as it was.
        QList<int> peak3100 = peak3101;
        peak3100[27] = 3100;
        QList<int> twoPoints = uniformPressures(400);
        // Cells 27 and 28 are columns 3 and 4 of row 3, so the extra load stays in the centre band
        // and both sides keep an equal 9600.
        twoPoints[27] = 3501;
        twoPoints[28] = 3501;
        // The level stays medium although the peak is above 3000: that limit raises the side rule
        // to high, not this one.
        QTest::newRow("peak 3101 is elevated, seated")
                << peak3101 << temperaturesAt(36.0) << allValid << false << seated
                << RiskLevel::medium << alert << "rec_elevated_title"
                << "rec_elevated_action_seated"
                << "rec_elevated_message_seated";
        QTest::newRow("two points above 3500, supine")
                << twoPoints << temperaturesAt(36.0) << allValid << false << supine
                << RiskLevel::medium << alert << "rec_elevated_title"
                << "rec_elevated_action_supine"
                << "rec_elevated_message_supine";
        QTest::newRow("peak 3100 is not elevated")
                << peak3100 << temperaturesAt(36.0) << allValid << false << seated << RiskLevel::low
                << safe << "rec_safe_title"
                << "rec_safe_action"
                << "rec_safe_message_seated";

        QList<int> average899 = uniformPressures(900);
        average899[27] = 899; // sum 57599: average 899.98
        QTest::newRow("average just below 900 and 37.1 is safe, supine")
                << average899 << temperaturesAt(37.1) << allValid << false << supine
                << RiskLevel::low << safe << "rec_safe_title"
                << "rec_safe_action"
                << "rec_safe_message_supine";
        // The sum is 64 * 900 = 57600, so the average is exactly 900 and no longer counts as safe.
        // The temperature stays below its own limit, leaving the average as the only cause.
        QTest::newRow("average exactly 900 is monitoring")
                << uniformPressures(900) << temperaturesAt(37.1) << allValid << false << seated
                << RiskLevel::medium << safe << "rec_monitor_title"
                << "rec_monitor_action"
                << "rec_monitor_message_seated";
        // Here the average is only 400, so the temperature alone rules out the safe state: 37.2
        // itself is already too warm for it.
        QTest::newRow("peak temperature exactly 37.2 is monitoring, supine")
                << quiet << temperaturesAt(37.2) << allValid << false << supine << RiskLevel::medium
                << safe << "rec_monitor_title"
                << "rec_monitor_action"
                << "rec_monitor_message_supine";
    }

    void rules()
    {
        // QFETCH finds a column by the variable's name, so the names and types here must match
        // those in rules_data().
        QFETCH(QList<int>, pressures);
        QFETCH(QList<double>, temperatures);
        QFETCH(QList<bool>, valid);
        QFETCH(bool, sustained);
        QFETCH(PatientPostureMode, mode);
        QFETCH(RiskLevel, level);
        QFETCH(QString, asset);
        QFETCH(QString, titleKey);
        QFETCH(QString, actionKey);
        QFETCH(QString, messageKey);

        const MatReading input = reading(pressures, temperatures, valid);
        // Each row runs in all supported languages, since a key missing or mistyped in one catalog
        // could go unnoticed in another.
        for (const QLocale &locale : AppLocalizations::supportedLocales()) {
            const AppLocalizations l10n(locale);
            const IntelligentRecommendation rec
                    = IntelligentRecommendation::fromReading(input, sustained, l10n, mode);
            QCOMPARE(rec.level(), level);
            QCOMPARE(rec.riskLevel(), level);
            QCOMPARE(rec.imageAsset(), asset);
            QCOMPARE(rec.title(), l10n.text(titleKey));
            QCOMPARE(rec.action(), l10n.text(actionKey));
            // The message's fixed words come from its key; placeholders must all be filled.
            const QString bare = l10n.text(messageKey);
            // Without a placeholder indexOf gives -1, and left(-1) returns the whole string, so
            // the message must then begin with the complete catalog text.
            const QString firstWords = bare.left(bare.indexOf(QLatin1Char('{')));
            QVERIFY2(rec.message().startsWith(firstWords), qPrintable(rec.message()));
            QVERIFY2(!rec.message().contains(QLatin1Char('{')), qPrintable(rec.message()));
        }
        // The text-free outcome (what the ward sends) names the same rule.
        const IntelligentRecommendation::Outcome outcome
                = IntelligentRecommendation::outcomeOf(input, sustained, mode);
        // outcomeOf takes no catalog, so it is checked once, after the language loop, and by the
        // key itself instead of a translated title.
        QCOMPARE(outcome.level, level);
        QCOMPARE(outcome.titleKey, titleKey);
    }

    void englishMessagesFillTheirPlaceholders_data()
    {
        QTest::addColumn<QList<int>>("pressures");
        QTest::addColumn<QList<double>>("temperatures");
        QTest::addColumn<bool>("sustained");
        QTest::addColumn<PatientPostureMode>("mode");
        QTest::addColumn<QString>("message");

        // Column 4 belongs to the centre band, so the sides stay equal at 24 * 300 = 7200 and no
        // side rule takes over. At 36.0 degrees the peak of 3200 then selects the elevated rule,
        // at 38.0 the skin rule.
        QList<int> rightIschium(64, 300);
        rightIschium[20] = 3200; // row 2, column 4
        QList<int> leftThigh(64, 300);
        leftThigh[40] = 3600; // row 5, column 0

        // The text quotes the limit of 37.8, not the measured 38.0, and names the zone of the
        // pressure hotspot, not the position of the warm sensor.
        QTest::newRow("skin")
                << rightIschium << temperaturesAt(38.0) << false << PatientPostureMode::seated
                << "An NTC sensor is above 37.8 °C. Check color, moisture and local temperature at "
                   "right ischium before continuing.";
        // Cell 40 is the left thigh when seated; supine mode must reach the message as the
        // posterior thigh. The number is again the limit, 3500, not the peak of 3600.
        QTest::newRow("prolonged, supine")
                << leftThigh << temperaturesAt(36.0) << true << PatientPostureMode::supine
                << "Points remained above 3500 for several readings. The main focus is left "
                   "posterior "
                   "thigh. Redistribute support with a position change, wedge or pillow and "
                   "confirm a "
                   "new reading.";
        QTest::newRow("elevated, seated")
                << rightIschium << temperaturesAt(36.0) << false << PatientPostureMode::seated
                << "High pressure is detected at right ischium. If it persists, unload weight, "
                   "correct "
                   "posture and check the cushion.";
        QTest::newRow("safe, seated") << uniformPressures(300) << temperaturesAt(36.0) << false
                                      << PatientPostureMode::seated
                                      << "Average pressure is low and temperatures are below 37.2 "
                                         "°C. Continue monitoring "
                                         "posture and seated time.";
    }
    void englishMessagesFillTheirPlaceholders()
    {
        QFETCH(QList<int>, pressures);
        QFETCH(QList<double>, temperatures);
        QFETCH(bool, sustained);
        QFETCH(PatientPostureMode, mode);
        QFETCH(QString, message);
        const AppLocalizations english(QLocale(QLocale::English));
        const IntelligentRecommendation rec = IntelligentRecommendation::fromReading(
                reading(pressures, temperatures, allValid), sustained, english, mode);
        QCOMPARE(rec.message(), message);
    }

    void placeholderValuesKeepThePointInEveryLanguage()
    {
        QList<int> pressures(64, 300);
        // Puts the hotspot at row 5, column 0, which the checks below expect as left thigh seated
        // and left posterior thigh supine.
        pressures[40] = 3600;
        const MatReading input = reading(pressures, temperaturesAt(38.0), allValid);
        for (const QLocale &locale : AppLocalizations::supportedLocales()) {
            const AppLocalizations l10n(locale);
            const QString skin = IntelligentRecommendation::fromReading(input, false, l10n,
                                                                        PatientPostureMode::seated)
                                         .message();
            // The number must not follow the locale: a decimal comma, as in 37,8, would fail here.
            QVERIFY2(skin.contains(QStringLiteral("37.8 °C")), qPrintable(skin));
            QVERIFY2(skin.contains(l10n.text(QStringLiteral("zone_left_thigh"))), qPrintable(skin));

            // The temperature has to drop to 36.0, because at 38.0 the skin rule would win over
            // the sustained flag and the prolonged text would never appear.
            const MatReading sustainedInput = reading(pressures, temperaturesAt(36.0), allValid);
            const QString prolonged
                    = IntelligentRecommendation::fromReading(sustainedInput, true, l10n,
                                                             PatientPostureMode::supine)
                              .message();
            // Also rules out digit grouping: 3.500 or 3,500 would not match.
            QVERIFY2(prolonged.contains(QStringLiteral("3500")), qPrintable(prolonged));
            QVERIFY2(prolonged.contains(l10n.text(QStringLiteral("zone_left_posterior_thigh"))),
                     qPrintable(prolonged));
        }
    }

    void postureChangesOnlyTheTexts()
    {
        const AppLocalizations english(QLocale(QLocale::English));
        // Steps of 7 visit ten cells from 0 to 63 and touch each row and column. The value grows
        // with the cell, from 3000 up to 3630, so the peaks fall on both sides of the 3100 and
        // 3500 limits.
        for (int seedCell = 0; seedCell < 64; seedCell += 7) {
            // Rebuilt on each pass so that a peak from an earlier cell does not remain. Cell 0
            // keeps its 2500 except on the first pass, which replaces it with 3000.
            QList<int> pressures = sidedPressures(12000, 12000, 6000, 2500);
            pressures[seedCell] = 3000 + seedCell * 10;
            for (bool sustained : {false, true}) {
                // The values cover the temperature cases: 0.0 stands for no valid sensor, 36.0 is
                // below 37.2, 37.5 lies in the monitoring range and 38.0 is over the skin limit.
                for (double t : {0.0, 36.0, 37.5, 38.0}) {
                    const MatReading input
                            = reading(pressures, temperaturesAt(t), t > 0.0 ? allValid : noneValid);
                    const auto a = IntelligentRecommendation::fromReading(
                            input, sustained, english, PatientPostureMode::seated);
                    const auto b = IntelligentRecommendation::fromReading(
                            input, sustained, english, PatientPostureMode::supine);
                    // Only level and picture must agree between the modes; titles, actions and
                    // messages may differ, as the seated and supine keys in rules_data() show.
                    QCOMPARE(a.level(), b.level());
                    QCOMPARE(a.imageAsset(), b.imageAsset());
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(RecommendationTest)
#include "recommendation_test.moc"
