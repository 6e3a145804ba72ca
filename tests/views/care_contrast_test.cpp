// Every text the care strip paints, in every state and in both themes, against what it is painted
// on: 4.5 : 1 for small text, 3 : 1 for the large countdown. Walks the strip's own widgets, not a
// table of theme colours, so a widget that picks a light accent for words is caught.

#include "views/widgets/care_strip.h"
#include "views/widgets/care_zone_tile.h"
#include "core/localization/app_localizations.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/pills.h"

#include <QTest>

using namespace std::chrono;

namespace {

// Builds the status behind one data row. The name is matched as plain text against the map and the
// ifs below, so a misspelt or new name fails nothing here: it yields a default status with a turn
// set and the first zone loaded.
CareStatus statusFor(const QString &name)
{
    CareStatus status;
    status.unverified = false;
    LastTurn turn;
    status.lastTurn = turn;
    const std::map<QString, minutes> elapsed{{"on schedule", 20min},
                                              {"due soon", 110min},
                                              {"overdue", 130min},
                                              {"severely overdue", 170min}};
    // Names outside the map, such as "paused" or "no turn seen", keep the elapsed time CareStatus
    // starts with.
    if (const auto it = elapsed.find(name); it != elapsed.end())
        status.elapsed = it->second;
    // The state comes from the monitor's own rule, so the minutes above must land in the band
    // their name promises. It has to run before the paused case, which overwrites its result.
    status.state = RepositionMonitor::countdownState(status.elapsed, status.interval);
    if (name == QLatin1String("paused"))
        status.state = CareState::paused;
    if (name == QLatin1String("no data")) {
        status.unverified = true;
        // A fixed instant, so the row does not depend on the day it runs.
        status.noDataSince = Timestamp(hours(500000));
    }
    if (name == QLatin1String("no turn seen"))
        status.lastTurn.reset();
    // Negative once the elapsed time passes the interval, which is how an overdue countdown
    // reaches the strip.
    status.remaining = duration_cast<seconds>(status.interval) - status.elapsed;
    status.zones[0].underPressure = true;
    status.zones[0].timeAtPressure = status.elapsed;
    status.longestZone = CareZone::sacral;
    return status;
}

} // namespace

class CareContrastTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsReadable_data();
    void everyTextIsReadable();
};

void CareContrastTest::everyTextIsReadable_data()
{
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<QString>("state");
    // Two themes times seven states give 14 rows, named like "light, due soon". The state half of
    // the name is also the key statusFor matches.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark})
        for (const char *state : {"on schedule", "due soon", "overdue", "severely overdue",
                                  "paused", "no data", "no turn seen"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2")
                                         .arg(mode == ThemeMode::light ? "light" : "dark",
                                              QLatin1String(state))))
                << mode << QString::fromLatin1(state);
}

void CareContrastTest::everyTextIsReadable()
{
    QFETCH(ThemeMode, mode);
    QFETCH(QString, state);
    const Theme theme(loadFonts(), mode);
    CareStrip strip(theme);
    strip.resize(1000, 400);
    strip.refresh(statusFor(state), AppLocalizations(QLocale(QLocale::English)));
    strip.setRecommendation(RiskLevel::high, QStringLiteral("Check skin"),
                            AppLocalizations(QLocale(QLocale::English)));
    const QColor background = strip.fillColor();
    const Palette &palette = theme.palette();
    int checked = 0;
    // A failed QVERIFY2 returns from this lambda alone, so the loops go on and one row can report
    // several unreadable texts. A failed text is not counted in checked.
    const auto check = [&](const QString &what, const QColor &text, const QColor &under,
                           qreal minimum) {
        const qreal ratio = contrastRatio(text, under);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1: %2 on %3 is %4 : 1")
                                                  .arg(what, text.name(), under.name())
                                                  .arg(ratio, 0, 'f', 2)));
        ++checked;
    };
    // The strip is never shown, so isVisible() would be false for every label; isHidden() skips
    // just those the strip itself has put away.
    for (const ElidedLabel *label : strip.findChildren<ElidedLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            check(label->text(), label->color(), background, 4.5);
    for (const FitLabel *label : strip.findChildren<FitLabel *>())
        check(label->text(), label->color(), background, 3.0);
    // Pills and zone tiles are measured against the palette's surface colour, not the strip's
    // fill.
    for (const InfoPill *pill : strip.findChildren<InfoPill *>())
        check(pill->label(), pill->textColor(), palette.surface, 4.5);
    for (int z = 0; z < careZoneCount; ++z) {
        const CareZoneTile *tile = strip.zoneTile(CareZone(z));
        check(tile->value(), tile->valueColor(), palette.surface, 4.5);
    }
    // A search that finds no widgets checks nothing and would pass silently; this floor catches
    // that.
    QVERIFY(checked >= 12);
}

QTEST_MAIN(CareContrastTest)
#include "care_contrast_test.moc"
