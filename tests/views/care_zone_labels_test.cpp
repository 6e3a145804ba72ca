// Zone names keep left and right: where the full name would be cut, the tile and the load card
// show the short name, and an ellipsis only when even that does not fit. The full name stays the
// tooltip and the accessible name. Over widths, languages and postures, with the longest values a
// tile can show beside its name.

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/load_distribution_card.h"

#include <QAccessible>
#include <QTest>

using namespace std::chrono;

namespace {

CareStatus everyZoneLoaded(PatientPostureMode mode)
{
    CareStatus status;
    status.unverified = false;
    status.mode = mode;
    status.lastTurn = LastTurn{};
    status.elapsed = 96min;
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    for (ZoneStatus &zone : status.zones) {
        zone.underPressure = true;
        // The widest value a run shows: hours, minutes and seconds.
        zone.timeAtPressure = 1h + 36min + 58s;
    }
    status.longestZone = CareZone::sacral;
    return status;
}

QString langName(QLocale::Language language)
{
    return QLocale(language).name().left(2);
}

} // namespace

class CareZoneLabelsTest final : public QObject
{
    Q_OBJECT

private slots:
    void fittedLabelPrefersTheShortFormToAnEllipsis_data();
    void fittedLabelPrefersTheShortFormToAnEllipsis();
    void noZoneNameIsCutWhereAShortFormFits_data();
    void noZoneNameIsCutWhereAShortFormFits();
};

void CareZoneLabelsTest::fittedLabelPrefersTheShortFormToAnEllipsis_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    const QFontMetrics metrics(QFont(QStringLiteral("Inter"), 12));
    const int full = metrics.horizontalAdvance(QStringLiteral("left posterior thigh"));
    const int shorter = metrics.horizontalAdvance(QStringLiteral("left post. thigh"));
    QTest::newRow("full fits") << full << QStringLiteral("left posterior thigh");
    QTest::newRow("only the short form fits") << full - 1 << QStringLiteral("left post. thigh");
    QTest::newRow("short form just fits") << shorter << QStringLiteral("left post. thigh");
    QTest::newRow("nothing fits: the short form is cut")
        << shorter - 1 << metrics.elidedText(QStringLiteral("left post. thigh"), Qt::ElideRight,
                                             shorter - 1);
}

void CareZoneLabelsTest::fittedLabelPrefersTheShortFormToAnEllipsis()
{
    QFETCH(int, width);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QFont(QStringLiteral("Inter"), 12));
    QCOMPARE(fittedLabel(QStringLiteral("left posterior thigh"), {QStringLiteral("left post. thigh")},
                         metrics, width),
             expected);
}

void CareZoneLabelsTest::noZoneNameIsCutWhereAShortFormFits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<PatientPostureMode>("posture");
    for (const int width : {360, 700, 1000, 1400})
        for (const QLocale::Language language :
             {QLocale::Spanish, QLocale::English, QLocale::French})
            for (const PatientPostureMode posture :
                 {PatientPostureMode::seated, PatientPostureMode::supine})
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2, %3")
                                             .arg(width)
                                             .arg(langName(language),
                                                  posture == PatientPostureMode::seated
                                                      ? QStringLiteral("seated")
                                                      : QStringLiteral("lying"))))
                    << width << language << posture;
}

void CareZoneLabelsTest::noZoneNameIsCutWhereAShortFormFits()
{
    QFETCH(int, width);
    QFETCH(QLocale::Language, language);
    QFETCH(PatientPostureMode, posture);
    const Theme theme(loadFonts());
    const AppLocalizations l10n{QLocale(language)};

    CareStrip strip(theme);
    strip.resize(width, 600);
    strip.refresh(everyZoneLoaded(posture), l10n);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    for (int z = 0; z < careZoneCount; ++z) {
        const CareZoneTile *tile = strip.zoneTile(CareZone(z));
        const QString key = careZoneKey(CareZone(z), posture);
        QCOMPARE(tile->name(), l10n.text(key));
        QCOMPARE(tile->toolTip(), tile->name());
        QVERIFY(QAccessible::queryAccessibleInterface(const_cast<CareZoneTile *>(tile))
                    ->text(QAccessible::Name)
                    .contains(tile->name()));
        // From 1000 px, five tiles a row, every name is whole in at least its short form; the
        // stacked tiles of a phone must fit it too.
        QVERIFY2(tile->canShowNameWhole(),
                 qPrintable(QStringLiteral("%1 at %2 px").arg(tile->name()).arg(tile->width())));
        QVERIFY2(!tile->isNameElided(), qPrintable(tile->displayedName()));
    }

    // The load card's zone rows in a card as wide as the page's column at this width.
    LoadDistributionCard card(theme);
    card.resize(std::min(width, 700), 600);
    card.refresh(MatReading(QList<int>(64, 2000), QList<double>(6, 33.0), QList<bool>(6, true),
                            Timestamp{}, false),
                 posture, l10n);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    for (const ElidedLabel *name : card.findChildren<ElidedLabel *>()) {
        if (!name->objectName().startsWith(QLatin1String("zoneName")))
            continue;
        const QStringList shown = name->displayedLines(name->width());
        QVERIFY2(!name->isElided(name->width()),
                 qPrintable(QStringLiteral("%1 shown as %2 at %3 px")
                                .arg(name->text(), shown.join(QLatin1Char('|')))
                                .arg(name->width())));
        QCOMPARE(name->toolTip(), name->text());
    }
}

QTEST_MAIN(CareZoneLabelsTest)
#include "care_zone_labels_test.moc"
