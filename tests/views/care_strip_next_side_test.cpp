// The care strip's next-side suggestion and skin check: the suggestion's words, the marks it
// avoids, the menu that marks and clears a site, and the care log line the mark leaves.

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/manual_clock.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/font_loader.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

// Slots share no fixture: each one builds its own strip or controller. The first two tests put a
// hand-made CareStatus through refresh() and read the strip's text, menu and signal back. The last
// one drives a CareController with no widget and checks what it records and keeps.
class CareStripNextSideTest final : public QObject
{
    Q_OBJECT

private slots:
    void suggestionLine_data();
    void suggestionLine();
    void menuMarksAndClears();
    void markIsLoggedAndKeptAcrossSources();
};

// Each row must stream its values in the column order below, with the exact types that
// suggestionLine() fetches by name. Plain literals become QString on the way in.
void CareStripNextSideTest::suggestionLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("current");     // data current
    QTest::addColumn<QString>("reddened"); // sites marked, e.g. "sacrum,right"
    QTest::addColumn<int>("relievedSeconds"); // -1: no suggestion; below -1: since the start
    QTest::addColumn<QString>("expected");
    // 4200 s is 1 h 10 min, hence 1:10:00. The suggestion comes first and the marks follow after a
    // middle dot.
    QTest::newRow("en suggestion and a mark")
        << "en" << true << "sacrum" << 4200
        << "Suggestion: left side next, relieved the longest (1:10:00) · Reddened: sacrum";
    QTest::newRow("es suggestion")
        << "es" << true << "" << 600
        << "Sugerencia: lado izquierdo a continuación; es lo que lleva más tiempo sin carga (0:10:00)";
    // A site not loaded since watching began claims no comparison: it says since when, as a
    // clock time that stays put while the seconds pass.
    QTest::newRow("en not loaded since watching began")
        << "en" << true << "" << -16
        << "Suggestion: left side next, not loaded since watching began at 08:00";
    QTest::newRow("fr not loaded since watching began")
        << "fr" << true << "" << -16
        << "Suggestion : côté gauche ensuite, sans charge depuis le début de la surveillance à 08:00";
    // 5 * 3600 s is longer than four hours, so the text names the window instead of claiming an
    // exact 5:00:00.
    QTest::newRow("en not loaded for the whole window")
        << "en" << true << "" << 5 * 3600 << "Suggestion: left side next, not loaded in the last 4 h";
    // The 600 s still fill nextSide, so it is the unverified flag alone that silences the
    // suggestion here.
    QTest::newRow("stale data: no suggestion, the marks stay")
        << "en" << false << "sacrum,right" << 600 << "Reddened: sacrum, right side";
    // With -1 no side is offered, and the three marks together replace the usual list of reddened
    // sites with one sentence.
    QTest::newRow("every site reddened")
        << "en" << true << "sacrum,left,right" << -1
        << "No side to suggest: every side is marked reddened";
    QTest::newRow("nothing to say: hidden") << "en" << true << "" << -1 << "";
}

void CareStripNextSideTest::suggestionLine()
{
    QFETCH(QString, language);
    QFETCH(bool, current);
    QFETCH(QString, reddened);
    QFETCH(int, relievedSeconds);
    QFETCH(QString, expected);
    const Theme theme(loadFonts());
    CareStrip strip(theme);
    strip.resize(1000, 400);
    CareStatus status;
    status.unverified = !current;
    // Skipping empty parts matters for the rows without marks: "" would otherwise give one empty
    // name to look up. The result is dereferenced unchecked, so the table may only use names that
    // skinSiteNamed() knows.
    for (const QString &name : reddened.split(u',', Qt::SkipEmptyParts))
        status.reddened[std::size_t(*skinSiteNamed(name))] = true;
    // The status is filled by hand, so this summary flag has to be worked out from the marks to
    // agree with them.
    status.allSitesReddened = std::ranges::all_of(status.reddened, [](bool r) { return r; });
    if (relievedSeconds >= 0)
        status.nextSide = CareStatus::NextSide{BodyPosition::leftSide, SkinSite::left,
                                               seconds(relievedSeconds)};
    // -16 becomes 16 s with the last field set to true. The start is built in local time, so the
    // expected 08:00 does not hang on the time zone of the machine.
    if (relievedSeconds < -1) {
        status.watchingSince = Timestamp(duration_cast<Timestamp::duration>(
            QDateTime(QDate(2026, 3, 2), QTime(8, 0)).toSecsSinceEpoch() * 1s));
        status.nextSide = CareStatus::NextSide{BodyPosition::leftSide, SkinSite::left,
                                               seconds(-relievedSeconds), true};
    }
    strip.refresh(status, AppLocalizations(QLocale(language)));
    QCOMPARE(strip.suggestionText(), expected);
    // Each entry carries its site's index as data, which ties its tick to the matching mark
    // whatever the order of the menu.
    for (QAction *action : strip.skinCheckMenu()->actions())
        QCOMPARE(action->isChecked(), status.reddened[std::size_t(action->data().toInt())]);
}

void CareStripNextSideTest::menuMarksAndClears()
{
    const Theme theme(loadFonts());
    CareStrip strip(theme);
    const AppLocalizations l10n(QLocale(QLocale::English));
    strip.refresh(CareStatus{}, l10n);
    QSignalSpy toggled(&strip, &CareStrip::skinCheckToggled);
    // The pointer is used again after the second refresh, so refresh() must update the entries in
    // place and not rebuild the menu.
    QAction *right = strip.skinCheckMenu()->actions().at(2);
    QCOMPARE(right->text(), QStringLiteral("Reddened at right side"));
    right->trigger();
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(toggled.at(0).at(0).value<SkinSite>(), SkinSite::right);
    QCOMPARE(toggled.at(0).at(1).toBool(), true);
    // A refresh that ticks the entry says nothing back.
    CareStatus marked;
    marked.reddened[std::size_t(SkinSite::right)] = true;
    strip.refresh(marked, l10n);
    QCOMPARE(toggled.size(), 1);
    // The refresh left the entry ticked, so this trigger unticks it and the second signal carries
    // false.
    right->trigger();
    QCOMPARE(toggled.at(1).at(1).toBool(), false);
    // A replayed moment is no time to mark the patient's skin.
    strip.setActionsEnabled(false);
    QVERIFY(!strip.skinCheckButton()->isEnabled());
}

void CareStripNextSideTest::markIsLoggedAndKeptAcrossSources()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, RepositionSettings{}, PatientPostureMode::supine);
    QSignalSpy recorded(&care, &CareController::eventRecorded);
    care.setSkinReddened(SkinSite::sacrum, true);
    care.setSkinReddened(SkinSite::sacrum, true); // already marked: nothing new
    QCOMPARE(recorded.size(), 1);
    const CareEvent mark = recorded.at(0).at(0).value<CareEvent>();
    QCOMPARE(careEventText(mark, AppLocalizations(QLocale(QLocale::French))),
             QStringLiteral("Contrôle de la peau : rougeur au sacrum"));
    // A mark belongs to the patient and not to the data source, so it has to survive the switch to
    // simulation and back.
    care.setSource(CareSource::simulation);
    care.setSource(CareSource::device);
    QVERIFY(care.status().reddened[std::size_t(SkinSite::sacrum)]);
    care.setSkinReddened(SkinSite::sacrum, false);
    // New events go to the end of the log, so back() is the clearing and not the earlier mark.
    QCOMPARE(careEventText(care.events().back(), AppLocalizations(QLocale(QLocale::English))),
             QStringLiteral("Skin check: sacrum no longer reddened"));
    QVERIFY(!care.status().reddened[std::size_t(SkinSite::sacrum)]);
}

QTEST_MAIN(CareStripNextSideTest)
#include "care_strip_next_side_test.moc"
