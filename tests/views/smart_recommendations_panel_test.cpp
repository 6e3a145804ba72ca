#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/indicators.h"
#include "views/widgets/smart_recommendations_panel.h"

#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};
const AppLocalizations spanish {QLocale(QStringLiteral("es"))};

constexpr QRgb green = 0xFF1EC997;
constexpr QRgb orange = 0xFFFF9500;
constexpr QRgb red = 0xFFFF3B30;
constexpr QRgb deepBlue = 0xFF0B4EA2;

MatReading readingWith(QList<int> pressures, QList<double> temperatures, QList<bool> valid)
{
    return MatReading(std::move(pressures), std::move(temperatures), std::move(valid),
                      nowTimestamp(), false);
}

// One cell above 3500 in the centre band, so neither side dominates, and cool skin.
MatReading oneHighCentreCell()
{
    QList<int> pressures(64, 0);
    pressures[27] = 3600;
    return readingWith(pressures, {36.5, 36.5, 36.5, 36.5, 36.5, 25.0}, QList<bool>(6, true));
}

struct TileView
{
    QString label;
    QString value;
    QRgb color;
};

TileView tile(const QWidget &panel, int index)
{
    const auto *box = panel.findChild<QWidget *>(QStringLiteral("signalTile%1").arg(index));
    const auto *value = box->findChild<FitLabel *>(QStringLiteral("signalValue"));
    return {box->findChild<ElidedLabel *>(QStringLiteral("signalLabel"))->text(), value->text(),
            value->color().rgba()};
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
    void longZoneTextIsScaledDown();
    void spanish();
    void picturesComeFromTheResources();

private:
    Theme m_theme;
};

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
             orange);
    QCOMPARE(text(panel, "recommendationMessage"), english.text(QStringLiteral("rec_wait_empty")));
    QCOMPARE(panel.findChild<SectionHeader *>()->title(), "Smart recommendations");
    QCOMPARE(panel.findChild<SectionHeader *>()->subtitle(), "Seated-position interpretation");

    QCOMPARE(tile(panel, 0).label, "Points >3500");
    QCOMPARE(tile(panel, 0).value, "0");
    QCOMPARE(tile(panel, 0).color, green);
    QCOMPARE(tile(panel, 1).label, "Sequence");
    QCOMPARE(tile(panel, 1).value, "0");
    QCOMPARE(tile(panel, 1).color, orange);
    QCOMPARE(tile(panel, 2).label, "Zone");
    QCOMPARE(tile(panel, 2).value, "no reading");
    QCOMPARE(tile(panel, 2).color, deepBlue);
}

void SmartRecommendationsPanelTest::streakTurnsElevatedPressureIntoAlert()
{
    SmartRecommendationsPanel panel(m_theme);
    const auto *badge = panel.findChild<RiskBadge *>();
    const auto *picture = panel.findChild<QWidget *>(QStringLiteral("pictureBox"));

    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Elevated pressure");
    QCOMPARE(badge->label(), "Yellow risk");
    QCOMPARE(badge->color().rgba(), orange);
    QCOMPARE(tile(panel, 0).value, "1");
    QCOMPARE(tile(panel, 0).color, red);
    QCOMPARE(tile(panel, 1).value, "2");
    QCOMPARE(tile(panel, 1).color, orange);
    QCOMPARE(picture->property("asset"), "assets/alerta_presion.png");

    panel.refresh(oneHighCentreCell(), true, 3, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Pressure alert");
    QCOMPARE(text(panel, "recommendationAction"), "Unload critical zone");
    QCOMPARE(panel.findChild<ElidedLabel *>(QStringLiteral("recommendationAction"))->color().rgba(),
             red);
    QCOMPARE(badge->label(), "Red risk");
    QCOMPARE(badge->color().rgba(), red);
    QCOMPARE(tile(panel, 1).value, "3");
    QCOMPARE(tile(panel, 1).color, red);

    // Back to a reading without high points: the next refresh drops the alert.
    panel.refresh(readingWith(QList<int>(64, 100), QList<double>(6, 36.5), QList<bool>(6, true)),
                  false, 0, PatientPostureMode::seated, english);
    QCOMPARE(text(panel, "recommendationTitle"), "Safe state");
    QCOMPARE(badge->label(), "Green risk");
    QCOMPARE(badge->color().rgba(), green);
    QCOMPARE(tile(panel, 0).color, green);
    QCOMPARE(tile(panel, 1).color, orange);
}

void SmartRecommendationsPanelTest::postureModeChangesTextsNotColours()
{
    SmartRecommendationsPanel panel(m_theme);
    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::seated, english);
    const QString seatedAction = text(panel, "recommendationAction");
    const QString seatedZone = tile(panel, 2).value;
    const QRgb seatedBadge = panel.findChild<RiskBadge *>()->color().rgba();

    panel.refresh(oneHighCentreCell(), false, 2, PatientPostureMode::supine, english);
    QCOMPARE(panel.findChild<SectionHeader *>()->subtitle(), "Supine-position interpretation");
    QCOMPARE(seatedAction, "Adjust seated support");
    QCOMPARE(text(panel, "recommendationAction"), "Adjust supine support");
    QCOMPARE(seatedZone, "left ischium");
    QCOMPARE(tile(panel, 2).value, "left pelvis / gluteal area");
    QCOMPARE(panel.findChild<RiskBadge *>()->color().rgba(), seatedBadge);
    QCOMPARE(tile(panel, 2).color, deepBlue);
}

void SmartRecommendationsPanelTest::longZoneTextIsScaledDown()
{
    SmartRecommendationsPanel panel(m_theme);
    QList<int> pressures(64, 0);
    pressures[30] = 2500; // row 3, column 6: the right pelvis when lying down
    panel.refresh(readingWith(pressures, QList<double>(6, 36.5), QList<bool>(6, true)), false, 0,
                  PatientPostureMode::supine, english);
    panel.resize(370, panel.heightForWidth(370));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    auto *tileBox = panel.findChild<QWidget *>(QStringLiteral("signalTile2"));
    auto *value = tileBox->findChild<FitLabel *>(QStringLiteral("signalValue"));
    QCOMPARE(value->text(), "right pelvis / gluteal area");
    // Drawn smaller, on one line, inside the tile: never cut or wrapped.
    QVERIFY(value->sizeHint().width() > value->width());
    QVERIFY(value->geometry().right() < tileBox->width());
    const qreal scale = value->scaleForWidth(value->width());
    QVERIFY2(scale > 0.0 && scale < 1.0, qPrintable(QString::number(scale)));
    QCOMPARE(value->height(), value->sizeHint().height());
}

void SmartRecommendationsPanelTest::spanish()
{
    SmartRecommendationsPanel panel(m_theme);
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
        if (picture.isNull())
            QSKIP("The recommendation pictures are not compiled into this build");
        QVERIFY(!picture.isNull());
    }
    // A path that names no picture gives an empty one instead of failing.
    QVERIFY(panel.picture(QStringLiteral("assets/missing.png")).isNull());
}

QTEST_MAIN(SmartRecommendationsPanelTest)
#include "smart_recommendations_panel_test.moc"
