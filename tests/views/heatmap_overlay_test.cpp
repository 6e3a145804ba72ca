/*
 * Checks that the heat map's overlay lines up with its cells, that the edge marks change with the
 * posture, and that the centre trail forgets old readings. The geometry is tested through free
 * functions alone, while the other tests refresh a real panel and read back its child widgets or
 * its trail. Cells are numbered row by row, eight to a row, with 5 cm between centres.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/heatmap_geometry.h"
#include "views/widgets/pressure_heatmap_panel.h"

#include <QTest>

namespace {

using namespace std::chrono_literals;

const AppLocalizations english {QLocale(QStringLiteral("en"))};
const Timestamp origin {std::chrono::seconds(1'765'000'000)};

// Puts the whole load in one cell, so the reading's centre of pressure is that cell's centre. The
// index must be 0 to 63.
MatReading oneCell(int index, Timestamp at)
{
    QList<int> pressures(64, 0);
    pressures[index] = 1000;
    return MatReading(pressures, QList<double>(6, 0.0), QList<bool>(6, false), at, false);
}

} // namespace

class HeatmapOverlayTest : public QObject
{
    Q_OBJECT

private slots:
    // A centre at a cell's centre is drawn at the centre of that cell's square.
    void centreLandsOnItsCell_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<int>("cell");
        QTest::newRow("top left, 620") << qreal(620) << 0;
        QTest::newRow("bottom right, 620") << qreal(620) << 63;
        QTest::newRow("row 2 column 5, 300") << qreal(300) << 21;
    }
    void centreLandsOnItsCell()
    {
        QFETCH(qreal, side);
        QFETCH(int, cell);
        // The row gives the first coordinate and the column the second, in centimetres: cell 21 is
        // row 2, column 5, so 2.5 * 5 = 12.5 and 5.5 * 5 = 27.5.
        const CentreOfPressure centre {(cell / 8 + 0.5) * 5.0, (cell % 8 + 0.5) * 5.0};
        const QPointF point = heatmapPointForCentre(side, centre);
        const QPointF expected = heatmapCellRect(side, cell).center();
        QVERIFY2(qAbs(point.x() - expected.x()) < 1e-9 && qAbs(point.y() - expected.y()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
    }

    // Head/feet lying down, back/knees seated; the patient's left is the map's left.
    void orientationMarksFollowThePosture()
    {
        const Theme theme;
        PressureHeatmapPanel panel(theme);
        panel.refresh(MatReading::empty(), PatientPostureMode::supine, english);
        const auto marks = [&](const char *name) {
            return panel.findChild<QWidget *>(QString::fromLatin1(name))
                ->property("marks")
                .toStringList();
        };
        QCOMPARE(marks("heatmapTopMarks"),
                 (QStringList {"Patient's left", "Head", "Patient's right"}));
        QCOMPARE(marks("heatmapBottomMarks"), (QStringList {"", "Feet", ""}));
        panel.refresh(MatReading::empty(), PatientPostureMode::seated, english);
        QCOMPARE(marks("heatmapTopMarks")[1], QStringLiteral("Back"));
        QCOMPARE(marks("heatmapBottomMarks")[1], QStringLiteral("Knees"));
    }

    // The panel keeps the centre of each new reading for 60 s of reading time.
    void trailFollowsTheReadings()
    {
        const Theme theme;
        PressureHeatmapPanel panel(theme);
        panel.refresh(oneCell(0, origin), PatientPostureMode::seated, english);
        panel.refresh(oneCell(0, origin), PatientPostureMode::supine, english); // same reading
        panel.refresh(oneCell(7, origin + 30s), PatientPostureMode::seated, english);
        panel.refresh(oneCell(63, origin + 61s), PatientPostureMode::seated, english);
        const auto &points = panel.centreTrail().points();
        // At 61 s the reading from 0 s is past the limit, while the one from 30 s is 31 s old and
        // stays. That leaves cell 7, 7.5 * 5 = 37.5 cm from the left edge, and cell 63, 37.5 cm
        // from the sacral edge.
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].centre->fromLeftEdgeCm, 37.5);
        QCOMPARE(points[1].centre->fromSacralEdgeCm, 37.5);
    }
};

QTEST_MAIN(HeatmapOverlayTest)
#include "heatmap_overlay_test.moc"
