/*
 * Checks how the most loaded cell of an 8 by 8 mat is turned into the name of a body area.
 * hotspotZoneKey is tested on bare cell numbers and yields a catalog key, while
 * describeHotspotZone is tested on whole readings and yields text in the chosen language. All 64
 * cells are checked against keys, and a few cells near the borders against literal English words.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <QTest>

namespace {

// A reading whose only loaded cells are the given ones.
MatReading readingWithCells(const QList<std::pair<int, int>> &cells)
{
    QList<int> pressures(64, 0);
    // Indexes count row by row, row * 8 + column, and must lie in 0 to 63; if one is given twice,
    // the later value wins.
    for (const auto &[index, value] : cells)
        pressures[index] = value;
    return MatReading(pressures, QList<double>(6, 0.0), QList<bool>(6, false), Timestamp{}, false);
}

const AppLocalizations english{QLocale(QLocale::English)};

} // namespace

class PostureZoneTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with zoneOfTheHotspot by the _data suffix and runs that slot once per
    // row. Cell 39 is 4 * 8 + 7, the end of row 4, and 40 is 5 * 8 + 0, the start of the thigh
    // rows; 19 and 20 lie on either side of the midline.
    void zoneOfTheHotspot_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("seated");
        QTest::addColumn<QString>("supine");
        QTest::newRow("cell 0") << 0 << "sacrum / coccyx"
                                << "sacrum";
        QTest::newRow("cell 15, row 1 right") << 15 << "sacrum / coccyx"
                                              << "sacrum";
        QTest::newRow("cell 19, row 2 column 3") << 19 << "left ischium"
                                                 << "left pelvis / gluteal area";
        QTest::newRow("cell 20, row 2 column 4") << 20 << "right ischium"
                                                 << "right pelvis / gluteal area";
        QTest::newRow("cell 39, row 4 column 7") << 39 << "right ischium"
                                                 << "right pelvis / gluteal area";
        QTest::newRow("cell 40, row 5 column 0") << 40 << "left thigh"
                                                 << "left posterior thigh";
        QTest::newRow("cell 59, row 7 column 3") << 59 << "left thigh"
                                                 << "left posterior thigh";
        QTest::newRow("cell 63") << 63 << "right thigh"
                                 << "right posterior thigh";
    }
    void zoneOfTheHotspot()
    {
        QFETCH(int, cell);
        QFETCH(QString, seated);
        QFETCH(QString, supine);
        // One unit on one cell makes it the sole maximum, so no tie is involved and the smallest
        // non-zero pressure must already yield a zone.
        const MatReading reading = readingWithCells({{cell, 1}});
        QCOMPARE(describeHotspotZone(reading, PatientPostureMode::seated, english), seated);
        QCOMPARE(describeHotspotZone(reading, PatientPostureMode::supine, english), supine);
    }

    void everyCellMapsByRowBandAndHalf()
    {
        for (int cell = 0; cell < 64; ++cell) {
            const int row = cell / 8;
            const bool left = cell % 8 <= 3;
            const QString side = left ? QStringLiteral("left") : QStringLiteral("right");
            QString seated;
            QString supine;
            // Rows 0 and 1 have no side in their key. Below them the side is filled in: cell 27 is
            // row 3, column 3, so it gives zone_left_ischium seated and zone_left_pelvis supine.
            if (row <= 1) {
                seated = QStringLiteral("zone_sacrum_coccyx");
                supine = QStringLiteral("zone_sacrum");
            } else if (row <= 4) {
                seated = QStringLiteral("zone_%1_ischium").arg(side);
                supine = QStringLiteral("zone_%1_pelvis").arg(side);
            } else {
                seated = QStringLiteral("zone_%1_thigh").arg(side);
                supine = QStringLiteral("zone_%1_posterior_thigh").arg(side);
            }
            QCOMPARE(hotspotZoneKey(cell, PatientPostureMode::seated), seated);
            QCOMPARE(hotspotZoneKey(cell, PatientPostureMode::supine), supine);
        }
    }

    void allZeroReadingHasNoZoneInEitherMode()
    {
        // With no loaded cell the maximum is 0, and the answer must not fall back to the zone of
        // cell 0.
        const MatReading reading = readingWithCells({});
        QCOMPARE(describeHotspotZone(reading, PatientPostureMode::seated, english),
                 QStringLiteral("no reading"));
        QCOMPARE(describeHotspotZone(reading, PatientPostureMode::supine, english),
                 QStringLiteral("no reading"));
    }

    void firstOfEqualMaximaDecides()
    {
        // Cell 50 is row 6, column 2, a left thigh cell, so a search that kept the last maximum
        // would give a different text.
        const MatReading reading = readingWithCells({{12, 3000}, {50, 3000}});
        QCOMPARE(describeHotspotZone(reading, PatientPostureMode::seated, english),
                 QStringLiteral("sacrum / coccyx"));
    }

    void zoneTextFollowsTheLanguage()
    {
        const MatReading reading = readingWithCells({{40, 2000}});
        for (const QLocale &locale : AppLocalizations::supportedLocales()) {
            const AppLocalizations l10n(locale);
            QCOMPARE(describeHotspotZone(reading, PatientPostureMode::seated, l10n),
                     l10n.text(QStringLiteral("zone_left_thigh")));
        }
        // The loop takes both sides from the same catalog and would also pass if each language
        // returned English; this check demands a real translation.
        QVERIFY(AppLocalizations(QLocale(QLocale::Spanish)).text(QStringLiteral("zone_left_thigh"))
                != QStringLiteral("left thigh"));
    }
};

QTEST_GUILESS_MAIN(PostureZoneTest)
#include "posture_zone_test.moc"
