/*
 * Checks the card that turns a pressure reading into figures and words: contact area, left and
 * right balance, centre of pressure and share per zone. The wording of the centre is tested
 * through its free function with exact coordinates, the rest by refreshing a card and reading its
 * labels by object name.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/load_distribution_card.h"

#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};

// Builds a reading from pairs of cell index and value; cells not named stay at 0. The index is row
// * 8 + column and must lie within 0-63. All temperatures are marked invalid.
MatReading readingWith(const QList<std::pair<int, int>> &loaded)
{
    QList<int> pressures(64, 0);
    for (const auto &[index, value] : loaded)
        pressures[index] = value;
    return MatReading(pressures, QList<double>(6, 0.0), QList<bool>(6, false), Timestamp {}, false);
}

// The name must be the object name of an ElidedLabel somewhere below the parent.
QString labelText(const QWidget &parent, const char *name)
{
    return parent.findChild<ElidedLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

class LoadDistributionCardTest : public QObject
{
    Q_OBJECT

private slots:
    // The lateral shift is measured from the mat's middle line (20 cm) and rounded to whole cm,
    // halves away from zero; right is the patient's right, columns 4-7.
    void centreInWords_data()
    {
        QTest::addColumn<double>("fromLeft");
        QTest::addColumn<double>("fromSacral");
        QTest::addColumn<QString>("words");
        // 26 - 20 = 6 to the right, and 12.5 rounds up to 13.
        QTest::newRow("6 cm right") << 26.0 << 12.5
                                    << "Shifted 6 cm to the right · 13 cm from the sacral edge";
        // 19.5 - 20 = -0.5 becomes 1 cm to the left, while 20.49 in the next row is only 0.49 off
        // and rounds to 0, which reads as centred.
        QTest::newRow("half a cm rounds away from zero")
            << 19.5 << 20.0 << "Shifted 1 cm to the left · 20 cm from the sacral edge";
        QTest::newRow("under half a cm is centred")
            << 20.49 << 2.5 << "Centred between left and right · 3 cm from the sacral edge";
    }
    void centreInWords()
    {
        QFETCH(double, fromLeft);
        QFETCH(double, fromSacral);
        QFETCH(QString, words);
        // The structure takes the sacral distance first, the reverse of the column order in the
        // table.
        QCOMPARE(describeCentreOfPressure(CentreOfPressure {fromSacral, fromLeft}, english), words);
        QCOMPARE(describeCentreOfPressure(std::nullopt, english), QStringLiteral("No contact"));
    }

    void cardShowsTheFigures()
    {
        const Theme theme;
        LoadDistributionCard card(theme);
        // Row 2 either side of the middle: 25 % left, centre 21.25 cm from the left edge.
        card.refresh(readingWith({{19, 1000}, {20, 3000}}), PatientPostureMode::seated, english);
        QCOMPARE(card.findChild<InfoPill *>(QStringLiteral("contactPill"))->label(),
                 QStringLiteral("Contact 50 cm² · 2 cells"));
        QCOMPARE(labelText(card, "balanceLeft"), QStringLiteral("Left 25 %"));
        QCOMPARE(labelText(card, "balanceRight"), QStringLiteral("Right 75 %"));
        QCOMPARE(labelText(card, "centreText"),
                 QStringLiteral("Shifted 1 cm to the right · 13 cm from the sacral edge"));
        QCOMPARE(labelText(card, "zoneName1"), QStringLiteral("Left ischium"));
        QCOMPARE(labelText(card, "zonePercent1"), QStringLiteral("25 %"));
        QCOMPARE(labelText(card, "zonePercent2"), QStringLiteral("75 %"));
        // The two loaded cells fall in zones 1 and 2, and both count as bony, so the shares of 25
        // and 75 add up to 100.
        QCOMPARE(labelText(card, "bonyText"), QStringLiteral("Over bony prominences: 100 %"));

        // Supine names the same zones by the supine words; an empty mat shows no figures.
        card.refresh(MatReading::empty(), PatientPostureMode::supine, english);
        QCOMPARE(labelText(card, "zoneName1"), QStringLiteral("Left pelvis / gluteal area"));
        QCOMPARE(labelText(card, "zoneName4"), QStringLiteral("Right posterior thigh"));
        QCOMPARE(card.findChild<InfoPill *>(QStringLiteral("contactPill"))->label(),
                 QStringLiteral("No contact"));
        QCOMPARE(labelText(card, "balanceLeft"), QStringLiteral("Left -- %"));
        QCOMPARE(labelText(card, "zonePercent0"), QStringLiteral("-- %"));
        QCOMPARE(labelText(card, "centreText"), QStringLiteral("No contact"));
    }
};

QTEST_MAIN(LoadDistributionCardTest)
#include "load_distribution_card_test.moc"
