/*
 * Refreshes a SmartRecommendationsPanel with built readings and checks what it shows: badge,
 * picture, title, action and three signal tiles. readingWith() and oneHighCentreCell() make the
 * input; tile() and text() find child widgets by object name and copy out what they show, so
 * values from before a refresh can be compared with those after it. Each slot builds its own panel
 * and shares only the theme and the constants.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/risk_badge.h"
#include "views/widgets/smart_recommendations_panel.h"

#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};
const AppLocalizations spanish {QLocale(QStringLiteral("es"))};

// QRgb is 0xAARRGGBB and rgba() keeps the alpha, so comparing with these also requires the colours
// to be fully opaque.
constexpr QRgb green = 0xFF1EC997;
constexpr QRgb orange = 0xFFFF9500;
constexpr QRgb red = 0xFFFF3B30;
constexpr QRgb deepBlue = 0xFF0B4EA2;
// The action line and the tiles' figures are small text: the darker text tones of the risk
// colours.
constexpr QRgb orangeText = 0xFFA35F00;
constexpr QRgb redText = 0xFFD90C00;
constexpr QRgb greenText = 0xFF137E5F;

// Takes the lists by value and moves them on. The slots pass 64 pressures, 6 temperatures and 6
// validity flags.
MatReading readingWith(QList<int> pressures, QList<double> temperatures, QList<bool> valid)
{
    return MatReading(std::move(pressures), std::move(temperatures), std::move(valid),
                      nowTimestamp(), false);
}

// One cell above 3500 in the centre band, so neither side dominates, and cool skin.
MatReading oneHighCentreCell()
{
    QList<int> pressures(64, 0);
    // Index 27 is row 3, column 3 of the 8 x 8 grid, counted from zero (3 * 8 + 3). The other 63
    // cells are 0, so the count of high points is 1.
    pressures[27] = 3600;
    return readingWith(pressures, {36.5, 36.5, 36.5, 36.5, 36.5, 25.0}, QList<bool>(6, true));
}

struct TileView
{
    QString label;
    QString value;
    QRgb color;
};

// Tile 0 counts high points, tile 1 shows the streak and tile 2 names the zone. The index must be
// 0 to 2 and the object names must match the panel's, since what findChild() returns is
// dereferenced directly.
TileView tile(const QWidget &panel, int index)
{
    const auto *box = panel.findChild<QWidget *>(QStringLiteral("signalTile%1").arg(index));
    const QString label = box->findChild<ElidedLabel *>(QStringLiteral("signalLabel"))->text();
    // The counts are scaled to fit; the zone name wraps.
    if (const auto *value = box->findChild<FitLabel *>(QStringLiteral("signalValue")))
        return {label, value->text(), value->color().rgba()};
    // Both kinds of value carry the name signalValue, so the widget type decides: the FitLabel
    // search finds nothing in the zone tile.
    const auto *zone = box->findChild<ElidedLabel *>(QStringLiteral("signalValue"));
    return {label, zone->text(), zone->color().rgba()};
}

QString text(const QWidget &panel, const char *name)
{
    return panel.findChild<ElidedLabel *>(QLatin1String(name))->text();
}

} // namespace

class SmartRecommendationsPanelTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyReading();
    void streakTurnsElevatedPressureIntoAlert();
    void postureModeChangesTextsNotColours();
    void tileTextsStayReadable_data();
    void tileTextsStayReadable();
    void spanish();
    void picturesComeFromTheResources();

private:
    Theme m_theme;
};

// With no reading the panel warns instead of reassuring: the badge is yellow and the advice is to
// check the sensors, although zero high points still colour tile 0 green.
void SmartRecommendationsPanelTest::emptyReading()
{
    SmartRecommendationsPanel panel(m_theme);
    panel.refresh(MatReading::empty(), false, 0, PatientPostureMode::seated, english);

    const auto *badge = panel.findChild<RiskBadge *>();
    QCOMPARE(badge->label(), "Yellow risk");
    QCOMPARE(badge->icon(), "circle");
    QCOMPARE(badge->color().rgba(), orange);
    QCOMPARE(panel.findChild<QWidget *>(QStringLiteral("pictureBox"))->property("asset"),
             "assets/estado_seguro.png");
    QCOMPARE(text(panel, "recommendationTitle"), "Waiting for readings");
    QCOMPARE(text(panel, "recommendationAction"), "Check sensors");
    QCOMPARE(panel.findChild<ElidedLabel *>(QStringLiteral("recommendationAction"))->color().rgba(),
             orangeText);
    // Compared through the catalogue key, so rewording the message does not break this test; the
    // short texts around it are pinned as literals.
    QCOMPARE(text(panel, "recommendationMessage"), english.text(QStringLiteral("rec_wait_empty")));
    QCOMPARE(panel.findChild<SectionHeader *>()->title(), "Smart recommendations");
    QCOMPARE(panel.findChild<SectionHeader *>()->subtitle(), "Seated-position interpretation");

    QCOMPARE(tile(panel, 0).label, "Points >3500");
    QCOMPARE(tile(panel, 0).value, "0");
    QCOMPARE(tile(panel, 0).color, greenText);
    QCOMPARE(tile(panel, 1).label, "Sequence");
    QCOMPARE(tile(panel, 1).value, "0");
    QCOMPARE(tile(panel, 1).color, orangeText);
    QCOMPARE(tile(panel, 2).label, "Zone");
    QCOMPARE(tile(panel, 2).value, "no reading");
    QCOMPARE(tile(panel, 2).color, deepBlue);
}

void SmartRecommendationsPanelTest::streakTurnsElevatedPressureIntoAlert()
{
    SmartRecommendationsPanel panel(m_theme);
    // Fetched once and used across three refreshes, so refresh() must update its child widgets in
    // place; replacing them would leave these pointers dangling.
    const auto *badge = panel.findChild<RiskBadge *>();
    const auto *picture = panel.findChild<QWidget *>(QStringLiteral("pictureBox"));

    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Elevated pressure");
    QCOMPARE(badge->label(), "Yellow risk");
    QCOMPARE(badge->color().rgba(), orange);
    QCOMPARE(tile(panel, 0).value, "1");
    // Tile 0 is already red while the badge is still orange: a single high point is enough for it,
    // whereas tile 1 turns red only with the alert below.
    QCOMPARE(tile(panel, 0).color, redText);
    QCOMPARE(tile(panel, 1).value, "2");
    QCOMPARE(tile(panel, 1).color, orangeText);
    QCOMPARE(picture->property("asset"), "assets/alerta_presion.png");

    // The pressures are the same as before; only the flag and the streak change, from false and 2
    // to true and 3, and that lifts the panel from yellow to red.
    panel.refresh(oneHighCentreCell(), true, 3, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Pressure alert");
    QCOMPARE(text(panel, "recommendationAction"), "Unload critical zone");
    QCOMPARE(panel.findChild<ElidedLabel *>(QStringLiteral("recommendationAction"))->color().rgba(),
             redText);
    QCOMPARE(badge->label(), "Red risk");
    QCOMPARE(badge->color().rgba(), red);
    QCOMPARE(tile(panel, 1).value, "3");
    QCOMPARE(tile(panel, 1).color, redText);

    // Back to a reading without high points: the next refresh drops the alert.
    panel.refresh(readingWith(QList<int>(64, 100), QList<double>(6, 36.5), QList<bool>(6, true)),
                  false, 0, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Safe state");
    QCOMPARE(badge->label(), "Green risk");
    QCOMPARE(badge->color().rgba(), green);
    QCOMPARE(tile(panel, 0).color, greenText);
    QCOMPARE(tile(panel, 1).color, orangeText);
}

void SmartRecommendationsPanelTest::postureModeChangesTextsNotColours()
{
    SmartRecommendationsPanel panel(m_theme);
    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::seated, english);
    // Copies taken before the second refresh(), which overwrites the labels they come from.
    const QString seatedAction = text(panel, "recommendationAction");
    const QString seatedZone = tile(panel, 2).value;
    const QRgb seatedBadge = panel.findChild<RiskBadge *>()->color().rgba();

    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::supine, english);
    QCOMPARE(panel.findChild<SectionHeader *>()->subtitle(), "Supine-position interpretation");
    QCOMPARE(seatedAction, "Adjust seated support");
    QCOMPARE(text(panel, "recommendationAction"), "Adjust supine support");
    // Cell 27 is the high cell both times; the posture mode alone renames its zone.
    QCOMPARE(seatedZone, "left ischium");
    QCOMPARE(tile(panel, 2).value, "left pelvis / gluteal area");
    QCOMPARE(panel.findChild<RiskBadge *>()->color().rgba(), seatedBadge);
    QCOMPARE(tile(panel, 2).color, deepBlue);
}

void SmartRecommendationsPanelTest::tileTextsStayReadable_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // The panel is 370 wide beside the map, and as wide as the page column when stacked (a
    // 360-wide window gives 328).
    for (const char *language : {"es", "en", "fr"}) {
        for (const int width : {328, 370, 600})
            QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
    }
}

void SmartRecommendationsPanelTest::tileTextsStayReadable()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    const AppLocalizations l10n {QLocale(language)};
    SmartRecommendationsPanel panel(m_theme);
    QList<int> pressures(64, 0);
    pressures[30] = 3600; // row 3, column 6: the right pelvis, the longest zone name
    panel.refresh(readingWith(pressures, QList<double>(6, 36.5), QList<bool>(6, true)), false, 0,
                  PatientPostureMode::supine, l10n);
    // The height depends on how the texts wrap at this width, so it is asked for after refresh()
    // has set them. The panel must then be shown and exposed before anything is measured, so that
    // the layout has given the tiles their final widths.
    panel.resize(width, panel.heightForWidth(width));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // The zone name: never under 11 px, at most two lines, the whole name on hover; when it is
    // shown whole, every word is there.
    auto *zoneBox = panel.findChild<QWidget *>(QStringLiteral("signalTile2"));
    auto *zone = zoneBox->findChild<ElidedLabel *>(QStringLiteral("signalValue"));
    const QString name = l10n.text(QStringLiteral("zone_right_pelvis"));
    QCOMPARE(zone->text(), name);
    QCOMPARE(zone->toolTip(), name);
    QVERIFY2(zone->displayedPixelSize(zone->width()) >= 11,
             qPrintable(QString::number(zone->displayedPixelSize(zone->width()))));
    const QStringList lines = zone->displayedLines(zone->width());
    QVERIFY(lines.size() <= 2);
    // Wrapping can drop or keep the space at a line break, so simplified() evens out the spacing
    // on both sides before comparing. A shortened name is left to the tooltip check above.
    if (!zone->isElided(zone->width()))
        QCOMPARE(lines.join(QLatin1Char(' ')).simplified(), name.simplified());
    // QRect::bottom() is the last row inside, y + height - 1, so strictly less than the tile's
    // height means the label does not stick out: in a tile 60 high the last row allowed is 59.
    QVERIFY(zone->geometry().bottom() < zoneBox->height());

    // The tile labels wrap before they elide, so "Points >3500" keeps its threshold.
    for (int i = 0; i < 3; ++i) {
        auto *box = panel.findChild<QWidget *>(QStringLiteral("signalTile%1").arg(i));
        auto *label = box->findChild<ElidedLabel *>(QStringLiteral("signalLabel"));
        QCOMPARE(label->toolTip(), label->text());
        QVERIFY2(!label->isElided(label->width()),
                 qPrintable(label->displayedLines(label->width()).join(QLatin1Char('|'))));
    }
}

void SmartRecommendationsPanelTest::spanish()
{
    SmartRecommendationsPanel panel(m_theme);
    // The :: reaches the language constant; inside this slot the plain name means the slot itself.
    // The streak of 4 must show as it is, not capped at 3.
    panel.refresh(oneHighCentreCell(), true, 4, PatientPostureMode::seated, ::spanish);
    QCOMPARE(panel.findChild<RiskBadge *>()->label(), "Riesgo Rojo");
    QCOMPARE(tile(panel, 0).label, "Puntos >3500");
    QCOMPARE(tile(panel, 1).label, "Secuencia");
    QCOMPARE(tile(panel, 2).label, "Zona");
    QCOMPARE(tile(panel, 1).value, "4");
}

void SmartRecommendationsPanelTest::picturesComeFromTheResources()
{
    SmartRecommendationsPanel panel(m_theme);
    for (const char *asset :
         {"assets/estado_seguro.png", "assets/alerta_presion.png", "assets/girar_izq.png",
          "assets/girar_der.png", "assets/revisar_piel.png"}) {
        const QPixmap picture = panel.picture(QLatin1String(asset));
        // QSKIP leaves the slot at once, so the check of a missing path below runs only in a build
        // with the pictures.
        if (picture.isNull())
            QSKIP("The recommendation pictures are not compiled into this build");
        QVERIFY(!picture.isNull());
    }
    // A path that names no picture gives an empty one instead of failing.
    QVERIFY(panel.picture(QStringLiteral("assets/missing.png")).isNull());
}

QTEST_MAIN(SmartRecommendationsPanelTest)
#include "smart_recommendations_panel_test.moc"
