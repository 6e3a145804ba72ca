/*
 * Checks the pressure map panel from the reading to what is on screen: the source badge, the two
 * summary pills, the six temperature chips, the coloured cells and their tooltips. Each test
 * builds a panel, refreshes it with a made-up reading, a posture and a language, and looks up the
 * children by type or object name. Texts and colours can be read without showing the panel. The
 * tests of cells and size first lay it out and show it, then sample pixels from a grabbed image.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/heatmap_geometry.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/temperature_dot.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};
const AppLocalizations spanish {QLocale(QStringLiteral("es"))};

// Opaque values in the 0xAARRGGBB layout that QColor::rgba() returns, so the comparisons include
// the alpha channel. Grey marks a missing value; the others grade from normal to high.
constexpr QRgb grey = 0xFF667085;
constexpr QRgb green = 0xFF1EC997;
constexpr QRgb orange = 0xFFFF9500;
constexpr QRgb red = 0xFFFF3B30;

// Expects 64 pressures and six temperatures with six validity flags; the last sensor, index 5, is
// the ambient one.
MatReading readingWith(QList<int> pressures, QList<double> temperatures, QList<bool> valid,
                       bool simulated = false)
{
    return MatReading(std::move(pressures), std::move(temperatures), std::move(valid),
                      nowTimestamp(), simulated);
}

// A copy of what a chip shows at one moment. It does not follow later refreshes, so the tests take
// a new one after each.
struct ChipView
{
    QString label;
    QString value;
    QRgb valueColor;
    QRgb dotColor;
};

// Looks up the chip by its number, then searches only inside it, because the label names are the
// same in every chip.
ChipView chip(const QWidget &panel, int index)
{
    const auto *chip = panel.findChild<QWidget *>(QStringLiteral("thermalChip%1").arg(index));
    Q_ASSERT(chip);
    const auto *value = chip->findChild<ElidedLabel *>(QStringLiteral("chipValue"));
    return {chip->findChild<ElidedLabel *>(QStringLiteral("chipLabel"))->text(), value->text(),
            value->color().rgba(), chip->findChild<TemperatureDot *>()->color().rgba()};
}

// Returns the live widget, so unlike a ChipView it shows the current state whenever it is read.
const InfoPill *pill(const QWidget &panel, const char *name)
{
    return panel.findChild<InfoPill *>(QLatin1String(name));
}

} // namespace

class PressureHeatmapPanelTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyReading();
    void thermalSummary();
    void chipGrading_data();
    void chipGrading();
    void postureModeAndLanguage();
    void cellColoursAndToolTips();
    void squareIsCappedAndCentred();

private:
    Theme m_theme;
};

void PressureHeatmapPanelTest::emptyReading()
{
    PressureHeatmapPanel panel(m_theme);
    panel.refresh(MatReading::empty(), PatientPostureMode::seated, english);

    const auto *header = panel.findChild<SectionHeader *>();
    QCOMPARE(header->title(), "8x8 pressure map");
    const auto *badge = panel.findChild<SourceBadge *>();
    QCOMPARE(badge->label(), "ESP32");
    QCOMPARE(badge->color().rgba(), green);

    QCOMPARE(pill(panel, "peakPill")->label(), "No reading");
    QCOMPARE(pill(panel, "peakPill")->icon(), "sensors_off");
    QCOMPARE(pill(panel, "peakPill")->color().rgba(), grey);
    // Without a valid temperature this pill counts valid sensors instead of alerts. The total is
    // 5, not 6, as the ambient sensor is left out.
    QCOMPARE(pill(panel, "countPill")->label(), "0/5 clinical");
    QCOMPARE(pill(panel, "countPill")->icon(), "radio_button_checked");
    QCOMPARE(pill(panel, "countPill")->color().rgba(), grey);

    for (int i = 0; i < 6; ++i) {
        const ChipView view = chip(panel, i);
        QCOMPARE(view.value, "No reading");
        QCOMPARE(view.valueColor, grey);
        QCOMPARE(view.dotColor, grey);
    }

    // Compared by position, so the labels must be created from low to high.
    const QList<FitLabel *> legend =
        panel.findChild<QWidget *>(QStringLiteral("pressureLegend"))->findChildren<FitLabel *>();
    QCOMPARE(legend.size(), 3);
    QCOMPARE(legend[0]->text(), "0 low");
    QCOMPARE(legend[1]->text(), "2048 medium");
    QCOMPARE(legend[2]->text(), "4095 high");

    // Only the simulated flag matters here: the reading still has no pressure and no valid
    // temperature. The badge found above is read again, so the refresh must update it in place.
    panel.refresh(readingWith(QList<int>(64, 0), QList<double>(6, 0), QList<bool>(6, false), true),
                  PatientPostureMode::seated, english);
    QCOMPARE(badge->label(), "SIM");
    QCOMPARE(badge->color().rgba(), orange);
}

void PressureHeatmapPanelTest::thermalSummary()
{
    PressureHeatmapPanel panel(m_theme);
    // The three invalid sensors hold 0, which must not enter the summary. The peak is the highest
    // valid value, 37.9.
    panel.refresh(readingWith(QList<int>(64, 0), {36.5, 37.2, 37.9, 0, 0, 0},
                              {true, true, true, false, false, false}),
                  PatientPostureMode::seated, english);
    QCOMPARE(pill(panel, "peakPill")->label(), "37.9 °C");
    QCOMPARE(pill(panel, "peakPill")->icon(), "thermostat");
    QCOMPARE(pill(panel, "peakPill")->color().rgba(), red);
    // Only 37.9 is at or above 37.5; the catalog has no plural forms.
    QCOMPARE(pill(panel, "countPill")->label(), "1 alerts");
    QCOMPARE(pill(panel, "countPill")->icon(), "warning_amber");
    QCOMPARE(pill(panel, "countPill")->color().rgba(), orange);
    QCOMPARE(chip(panel, 0).dotColor, green);
    // 37.2 already turns its dot orange although it is below the 37.5 that counts as an alert, so
    // dots and alert count follow different limits.
    QCOMPARE(chip(panel, 1).dotColor, orange);
    QCOMPARE(chip(panel, 2).dotColor, red);
    QCOMPARE(chip(panel, 2).value, "37.9 °C");
    QCOMPARE(chip(panel, 2).valueColor, 0xFF101828);

    // With valid values but none from 37.5 up, the pill keeps the alert wording and icon and turns
    // green; it does not go back to the sensor count shown for an empty reading.
    panel.refresh(readingWith(QList<int>(64, 0), {36.5, 37.4, 0, 0, 0, 0},
                              {true, true, false, false, false, false}),
                  PatientPostureMode::seated, english);
    QCOMPARE(pill(panel, "countPill")->label(), "0 alerts");
    QCOMPARE(pill(panel, "countPill")->icon(), "warning_amber");
    QCOMPARE(pill(panel, "countPill")->color().rgba(), green);
}

void PressureHeatmapPanelTest::chipGrading_data()
{
    QTest::addColumn<int>("sensor");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRgb>("dot");
    // 37.8 itself is still orange. 37.81 is red although both are shown as 37.8, so the grade must
    // come from the unrounded value.
    QTest::newRow("37.8 orange") << 1 << 37.8 << true << "37.8 °C" << orange;
    QTest::newRow("37.81 red") << 1 << 37.81 << true << "37.8 °C" << red;
    // An invalid flag wins over the number: 39.0 would be red, but neither the value nor its grade
    // may appear.
    QTest::newRow("invalid at 39.0") << 1 << 39.0 << false << "No reading" << grey;
    QTest::newRow("ambient by the same thresholds") << 5 << 38.0 << true << "38.0 °C" << red;
}

void PressureHeatmapPanelTest::chipGrading()
{
    QFETCH(int, sensor);
    QFETCH(double, temperature);
    QFETCH(bool, valid);
    QFETCH(QString, value);
    QFETCH(QRgb, dot);
    // The other sensors stay valid at 36.0, so only the sensor under test differs.
    QList<double> temperatures(6, 36.0);
    QList<bool> validity(6, true);
    temperatures[sensor] = temperature;
    validity[sensor] = valid;
    PressureHeatmapPanel panel(m_theme);
    panel.refresh(readingWith(QList<int>(64, 0), temperatures, validity),
                  PatientPostureMode::seated, english);
    QCOMPARE(chip(panel, sensor).value, value);
    QCOMPARE(chip(panel, sensor).dotColor, dot);
    // The grade colours only the dot. The value text has one dark colour for any valid reading and
    // grey for a missing one.
    QCOMPARE(chip(panel, sensor).valueColor, valid ? 0xFF101828 : grey);
}

void PressureHeatmapPanelTest::postureModeAndLanguage()
{
    PressureHeatmapPanel panel(m_theme);
    const auto *header = panel.findChild<SectionHeader *>();
    panel.refresh(MatReading::empty(), PatientPostureMode::seated, english);
    QCOMPARE(header->subtitle(), "40 x 40 cm active area · seated view");
    QCOMPARE(chip(panel, 0).label, "Left thigh");
    QCOMPARE(chip(panel, 5).label, "Ambient");

    panel.refresh(MatReading::empty(), PatientPostureMode::supine, english);
    QCOMPARE(header->subtitle(), "40 x 40 cm active area · supine view");
    QCOMPARE(chip(panel, 0).label, "Left post. thigh");

    // Only the language changes from the refresh before, so the texts must be set again even when
    // reading and posture stay the same.
    panel.refresh(MatReading::empty(), PatientPostureMode::supine, spanish);
    QCOMPARE(chip(panel, 0).value, "Sin lectura");
    QCOMPARE(pill(panel, "countPill")->label(), "0/5 clínicos");
}

void PressureHeatmapPanelTest::cellColoursAndToolTips()
{
    PressureHeatmapPanel panel(m_theme);
    QList<int> pressures(64, 0);
    // The last cell is at full scale, cell 9 in the middle and the rest at 0, which covers both
    // ends and the centre of the colour scale.
    pressures[63] = 4095;
    pressures[9] = 2048;
    panel.refresh(readingWith(pressures, QList<double>(6, 0), QList<bool>(6, false)),
                  PatientPostureMode::seated, english);
    panel.resize(700, panel.heightForWidth(700));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    auto *heatmap = panel.findChild<QWidget *>(QStringLiteral("pressureHeatmap"));
    QVERIFY(heatmap);
    // Repeats the panel's own placement: the square is limited by width and height, centred
    // sideways and set at the top. If the painting places it differently, the samples below miss
    // their cells.
    const qreal side = qMin<qreal>(heatmapSide(heatmap->width()), heatmap->height());
    const QPointF origin((heatmap->width() - side) / 2.0, 0);
    const auto cellCentre = [&](int index) {
        return (heatmapCellRect(side, index).center() + origin).toPoint();
    };

    const QImage image = heatmap->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The grabbed image is in device pixels and the cell centres are in widget coordinates, so on
    // a scaled screen each point has to be multiplied by the ratio.
    const auto pixel = [&](int index) { return image.pixel(cellCentre(index) * ratio); };
    QCOMPARE(pixel(0), 0xFF0B4EA2);
    QCOMPARE(pixel(9), 0xFF1EC997);
    QCOMPARE(pixel(63), 0xFFFF3B30);

    // Sends the tooltip event straight to the heatmap instead of waiting for the mouse to rest.
    // sendEvent returns after the event is handled, so the text can be read at once; with no
    // tooltip shown the result is empty.
    const auto toolTipAt = [&](QPoint position) {
        QHelpEvent event(QEvent::ToolTip, position, heatmap->mapToGlobal(position));
        QApplication::sendEvent(heatmap, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Cells are numbered from 1 in the text and from 0 in the reading, so index 63 is cell 64.
    QCOMPARE(toolTipAt(cellCentre(0)), "Cell 1: 0");
    QCOMPARE(toolTipAt(cellCentre(63)), "Cell 64: 4095");
    QCOMPARE(toolTipAt(cellCentre(9)), "Cell 10: 2048");

    panel.refresh(readingWith(pressures, QList<double>(6, 0), QList<bool>(6, false)),
                  PatientPostureMode::seated, spanish);
    QCOMPARE(toolTipAt(cellCentre(63)), "Celda 64: 4095");
    // The tooltip belongs to the whole application, not to this panel, and could otherwise still
    // be visible in a later test.
    QToolTip::hideText();
}

void PressureHeatmapPanelTest::squareIsCappedAndCentred()
{
    PressureHeatmapPanel panel(m_theme);
    panel.refresh(MatReading::empty(), PatientPostureMode::seated, english);
    panel.resize(1000, panel.heightForWidth(1000));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *heatmap = panel.findChild<QWidget *>(QStringLiteral("pressureHeatmap"));
    // The panel has more width than the square may use, so the height stops at 620.
    QCOMPARE(heatmap->height(), 620);
    const QImage image = heatmap->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The width left over is split evenly on both sides, which gives the left edge of the square.
    const int left = (heatmap->width() - 620) / 2;
    // Inside the square near its left edge is a cell; just left of it there is none.
    QCOMPARE(image.pixel(QPoint(left + 20, 300) * ratio), 0xFF0B4EA2);
    QVERIFY(image.pixel(QPoint(left - 5, 300) * ratio) != 0xFF0B4EA2);
}

// The widgets, the grabs and the tooltips need the QApplication that this creates.
QTEST_MAIN(PressureHeatmapPanelTest)
#include "pressure_heatmap_panel_test.moc"
