// What fits where on the care strip, over widths and languages.
// Zone names keep left and right: where the full name would be cut, the tile and the load card
// show the short name, and an ellipsis only when even that does not fit. The full name stays the
// tooltip and the accessible name. Tested over postures too, with the longest values a tile can
// show beside its name.
// The button row: Acknowledge coming and going moves no other control, and its kept place never
// leaves an empty line; on a page narrower than its longest button, the row takes the height its
// lines need and nothing below is drawn over it.

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/care_zone_tile.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/load_distribution_card.h"

#include <QAccessible>
#include <QComboBox>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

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

CareStatus countdownAt(minutes elapsed)
{
    CareStatus status;
    status.unverified = false;
    status.lastTurn = LastTurn{};
    status.elapsed = elapsed;
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    status.state = RepositionMonitor::countdownState(status.elapsed, status.interval);
    return status;
}

QString langName(QLocale::Language language)
{
    return QLocale(language).name().left(2);
}

} // namespace

class CareStripFitTest final : public QObject
{
    Q_OBJECT

private slots:
    void fittedLabelPrefersTheShortFormToAnEllipsis_data();
    void fittedLabelPrefersTheShortFormToAnEllipsis();
    void noZoneNameIsCutWhereAShortFormFits_data();
    void noZoneNameIsCutWhereAShortFormFits();
    void acknowledgeMovesNothingAndLeavesNoEmptyLine_data();
    void acknowledgeMovesNothingAndLeavesNoEmptyLine();
    void narrowPageDrawsNothingOverTheButtons_data();
    void narrowPageDrawsNothingOverTheButtons();
};

void CareStripFitTest::fittedLabelPrefersTheShortFormToAnEllipsis_data()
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

void CareStripFitTest::fittedLabelPrefersTheShortFormToAnEllipsis()
{
    QFETCH(int, width);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QFont(QStringLiteral("Inter"), 12));
    QCOMPARE(fittedLabel(QStringLiteral("left posterior thigh"), {QStringLiteral("left post. thigh")},
                         metrics, width),
             expected);
}

void CareStripFitTest::noZoneNameIsCutWhereAShortFormFits_data()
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

void CareStripFitTest::noZoneNameIsCutWhereAShortFormFits()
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
        // The zone's name as a heading: the catalog's words with a capital first letter.
        const QString words = l10n.text(key);
        QCOMPARE(tile->name(), words.first(1).toUpper() + words.mid(1));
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

void CareStripFitTest::acknowledgeMovesNothingAndLeavesNoEmptyLine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QLocale::Language>("language");
    for (const int width : {360, 500, 700, 1000, 1400})
        for (const QLocale::Language language :
             {QLocale::Spanish, QLocale::English, QLocale::French})
            QTest::newRow(qPrintable(QStringLiteral("%1 px, %2").arg(width).arg(langName(language))))
                << width << language;
}

void CareStripFitTest::acknowledgeMovesNothingAndLeavesNoEmptyLine()
{
    QFETCH(int, width);
    QFETCH(QLocale::Language, language);
    const Theme theme(loadFonts());
    const AppLocalizations l10n{QLocale(language)};
    CareStrip strip(theme);
    strip.resize(width, 800);
    strip.refresh(countdownAt(20min), l10n);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.layout()->activate();
    const QList<QWidget *> aimedAt{strip.repositionedButton(), strip.intervalSelector(),
                                   strip.logButton()};
    // Relative to the row's first button: the countdown's words above may wrap differently.
    const auto placesOf = [&] {
        QList<QRect> places;
        const QPoint row = aimedAt.first()->mapTo(&strip, QPoint(0, 0));
        for (QWidget *widget : aimedAt)
            places << QRect(widget->mapTo(&strip, QPoint(0, 0)) - QPoint(0, row.y()),
                            widget->size());
        return places;
    };
    const QList<QRect> before = placesOf();
    QVERIFY(strip.acknowledgeButton()->isHidden());

    // Hidden, Acknowledge's place is kept only on a line it shares with another control.
    const QRect acknowledge = strip.acknowledgeButton()->geometry();
    if (strip.isAcknowledgePlaceKept()) {
        const bool sharesALine = std::any_of(aimedAt.begin(), aimedAt.end(), [&](QWidget *w) {
            const QRect place(w->mapTo(&strip, QPoint(0, 0)), w->size());
            return place.top() < acknowledge.bottom() && acknowledge.top() < place.bottom();
        });
        QVERIFY2(sharesALine, "Acknowledge's kept place is a line of its own");
    }
    // From a laptop's width up, the row keeps Acknowledge beside Repositioned.
    if (width >= 1000)
        QVERIFY(strip.isAcknowledgePlaceKept());

    strip.refresh(countdownAt(130min), l10n);
    strip.layout()->activate();
    QVERIFY(strip.acknowledgeButton()->isVisible());
    QCOMPARE(placesOf(), before);
    // Below the others when it has no place of its own, never hidden behind them.
    for (QWidget *widget : aimedAt)
        QVERIFY(!QRect(widget->mapTo(&strip, QPoint(0, 0)), widget->size())
                     .intersects(strip.acknowledgeButton()->geometry()));
}

void CareStripFitTest::narrowPageDrawsNothingOverTheButtons_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QLocale::Language>("language");
    for (const int width : {320, 348, 368, 408})
        for (const QLocale::Language language :
             {QLocale::Spanish, QLocale::English, QLocale::French})
            QTest::newRow(qPrintable(QStringLiteral("%1 px, %2").arg(width).arg(langName(language))))
                << width << language;
}

void CareStripFitTest::narrowPageDrawsNothingOverTheButtons()
{
    QFETCH(int, width);
    QFETCH(QLocale::Language, language);
    const Theme theme(loadFonts());
    const AppLocalizations l10n{QLocale(language)};
    // On a page, as in the window: a child is given the page's width even where a button's
    // words are longer (it then shows them shortened), unlike a window of its own.
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto *strip = new CareStrip(theme);
    column->addWidget(strip);
    column->addStretch();
    // The longest row of buttons: a logged turn the mat did not confirm offers its second step.
    CareStatus status = countdownAt(12min);
    LastTurn logged;
    logged.source = LastTurn::Source::logged;
    logged.confirmation = LastTurn::Confirmation::notConfirmed;
    status.lastTurn = logged;
    strip->refresh(status, l10n);
    page.setMinimumSize(0, 0);
    page.resize(width, 2000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    column->activate();
    QCOMPARE(strip->width(), width);

    // Every control and label the strip shows (the innermost widgets), each in its own place.
    QList<QWidget *> shown;
    QList<QRect> places;
    for (QWidget *child : strip->findChildren<QWidget *>()) {
        // Plain QWidgets are frames and overlays drawn around others, not content.
        if (!child->isVisible() || child->isWindow() || child->size().isEmpty()
            || child->metaObject() == &QWidget::staticMetaObject)
            continue;
        const QList<QWidget *> inner = child->findChildren<QWidget *>();
        if (std::any_of(inner.begin(), inner.end(), [](QWidget *w) { return w->isVisible(); }))
            continue;
        shown << child;
        places << QRect(child->mapTo(strip, QPoint(0, 0)), child->size());
    }
    QVERIFY(shown.size() > 5);
    QVERIFY(strip->confirmUnseenButton()->isVisible());
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!places.at(i).intersects(places.at(j)),
                     qPrintable(QStringLiteral("%1 \"%2\" overlaps %3 \"%4\"")
                                    .arg(QString::fromLatin1(shown.at(i)->metaObject()->className()),
                                         shown.at(i)->accessibleName(),
                                         QString::fromLatin1(shown.at(j)->metaObject()->className()),
                                         shown.at(j)->accessibleName())));
}

QTEST_MAIN(CareStripFitTest)
#include "care_strip_fit_test.moc"
