/*
 * Checks how the temperature section compares the sensors of a pair, NTC1 with NTC2 and NTC3 with
 * NTC4. The verdict rests on inputs that arrive separately: the reading and posture mode through
 * refresh(), the settled flag and the threshold. A change to the reading, the flag or the
 * threshold must renew marks and pills at once. The section is never shown, so the tests read its
 * state from card accents, labels, tooltips and isHidden().
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/temperature_section.h"

#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};
constexpr QRgb orange = 0xFFFF9500;

// Every cell carries skin, so that every sensor is judged.
MatReading temperatures(QList<double> values, int cells = 1500)
{
    // The flags are all valid and the timestamp is fixed, so between calls only the temperatures
    // and the cell pressure vary.
    return MatReading(QList<int>(64, cells), std::move(values), QList<bool>(6, true), Timestamp {},
                      false);
}

// A card without a mark has an invalid accent colour, so validity alone tells whether it is
// marked; which colour it has is not looked at.
bool accented(const TemperatureSection &section, int index)
{
    return section.findChild<PremiumCard *>(QStringLiteral("temperatureCard%1").arg(index))
        ->accent()
        .isValid();
}

} // namespace

class TemperatureAsymmetryTest : public QObject
{
    Q_OBJECT

private slots:
    // NTC3/NTC4 differ by exactly 1.0 °C: both cards are marked and a pill names the pair.
    void flaggedPairMarksBothCardsAndShowsAPill()
    {
        const Theme theme;
        TemperatureSection section(theme);
        section.setPostureSettled(true);
        // No threshold is set, so the default applies: it flags 1.0 and not 0.99. 37.3 and 36.3
        // lie in the same binary range and round alike, so their difference is exactly 1.0 and
        // tests the inclusive limit. The last two sensors have no twin: 36.0 against 22.0 marks
        // nothing.
        section.refresh(temperatures({36.0, 36.99, 37.3, 36.3, 36.0, 22.0}),
                        PatientPostureMode::seated, english);
        QList<bool> marks;
        for (int i = 0; i < 6; ++i)
            marks.append(accented(section, i));
        QCOMPARE(marks, (QList<bool> {false, false, true, true, false, false}));
        // isVisible() would be false for every child of a section that was never shown; isHidden()
        // still gives the child's own state.
        QVERIFY(!section.findChild<QWidget *>(QStringLiteral("asymmetryRow"))->isHidden());
        const auto *thighs = section.findChild<InfoPill *>(QStringLiteral("asymmetryPill0"));
        const auto *hips = section.findChild<InfoPill *>(QStringLiteral("asymmetryPill1"));
        QVERIFY(thighs->isHidden()); // 0.99 °C is below the threshold
        QVERIFY(!hips->isHidden());
        QCOMPARE(hips->label(), QStringLiteral("Asymmetry NTC3/NTC4: 1.0 °C"));
        QCOMPARE(hips->color().rgba(), orange);
        QVERIFY(section.findChild<PremiumCard *>(QStringLiteral("temperatureCard2"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Warmer than its pair by 1.0 °C")));
        QVERIFY(section.findChild<PremiumCard *>(QStringLiteral("temperatureCard3"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Cooler than its pair by 1.0 °C")));

        // The flags go as soon as the pair evens out.
        section.refresh(temperatures(QList<double>(6, 36.0)), PatientPostureMode::seated, english);
        QVERIFY(!accented(section, 2));
        QVERIFY(section.findChild<QWidget *>(QStringLiteral("asymmetryRow"))->isHidden());
    }

    void thresholdIsASetting()
    {
        const Theme theme;
        TemperatureSection section(theme);
        section.setPostureSettled(true);
        section.setAsymmetryThreshold(0.5);
        // The first pair is 0.6 apart: above 0.5, below 0.7, and flagged again once the threshold
        // equals the difference.
        section.refresh(temperatures({36.0, 36.6, 36.0, 36.0, 36.0, 22.0}),
                        PatientPostureMode::supine, english);
        QVERIFY(accented(section, 0) && accented(section, 1));

        // A new threshold flags the reading on show again at once, hint included.
        section.setAsymmetryThreshold(0.7);
        QVERIFY(!accented(section, 0) && !accented(section, 1));
        QVERIFY(section.findChild<QWidget *>(QStringLiteral("asymmetryRow"))->isHidden());
        section.setAsymmetryThreshold(0.6);
        QVERIFY(accented(section, 0) && accented(section, 1));
        QVERIFY(section.findChild<InfoPill *>(QStringLiteral("asymmetryPill0"))
                    ->toolTip()
                    .contains(QStringLiteral("at least 0.6 °C warmer")));
    }

    // Nothing is flagged before the posture settles or without skin on the sensors; a sensor far
    // colder than its twin is said to have no contact.
    void judgedOnlyWhenItCanMeanSomething()
    {
        const Theme theme;
        TemperatureSection section(theme);
        const MatReading asymmetric = temperatures({36.0, 37.5, 36.0, 36.0, 36.0, 22.0});
        // The pair is 1.5 °C apart, well over the default threshold, but a new section counts as
        // not settled.
        section.refresh(asymmetric, PatientPostureMode::supine, english);
        QVERIFY(!accented(section, 0));
        QVERIFY(section.findChild<QWidget *>(QStringLiteral("asymmetryRow"))->isHidden());
        section.setPostureSettled(true);
        // No refresh() comes in between, so the section has to keep its last reading and judge it
        // again when the flag changes.
        QVERIFY(accented(section, 0) && accented(section, 1));
        // The temperatures are the same; only the cells drop from 1500 to 150, so the lost mark is
        // due to the pressure alone.
        section.refresh(temperatures({36.0, 37.5, 36.0, 36.0, 36.0, 22.0}, 150),
                        PatientPostureMode::supine, english);
        QVERIFY(!accented(section, 0));

        section.refresh(temperatures({36.0, 24.0, 36.0, 36.0, 36.0, 22.0}),
                        PatientPostureMode::supine, english);
        QVERIFY(!accented(section, 0) && !accented(section, 1));
        // The pair's usual pill carries the contact message. 12 °C is also far over the asymmetry
        // threshold, so the contact check must win, and neither card is marked.
        const auto *thighs = section.findChild<InfoPill *>(QStringLiteral("asymmetryPill0"));
        QVERIFY(!thighs->isHidden());
        QCOMPARE(thighs->label(),
                 QStringLiteral("NTC2 not in contact with the skin: 12.0 °C colder than NTC1"));
    }
};

QTEST_MAIN(TemperatureAsymmetryTest)
#include "temperature_asymmetry_test.moc"
