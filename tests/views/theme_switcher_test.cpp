// The theme follows the user's choice and, with the time of day, turns dark at 20:00:00 and light
// again at 07:00:00 by itself, on the injected clock.

#include "viewmodels/manual_clock.h"
#include "views/theme_switcher.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace std::chrono;

// Moves the manual clock to the next `time` (UTC) of day.
void advanceTo(ManualClock &clock, QTime time)
{
    const qint64 nowMs = duration_cast<milliseconds>(clock.wallNow().time_since_epoch()).count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc());
    QDateTime target(now.date(), time, QTimeZone::utc());
    // A time equal to now also moves to tomorrow, so the clock never goes backwards or stands
    // still: at 22:00, a request for 21:00 advances 23 hours and one for 22:00 a full 24.
    if (target <= now)
        target = target.addDays(1);
    clock.advance(milliseconds(now.msecsTo(target)));
}

} // namespace

class ThemeSwitcherTest final : public QObject
{
    Q_OBJECT

private slots:
    void fixedChoicesIgnoreTheClock_data()
    {
        QTest::addColumn<ThemeChoice>("choice");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << ThemeChoice::light << ThemeMode::light;
        QTest::newRow("dark") << ThemeChoice::dark << ThemeMode::dark;
    }
    void fixedChoicesIgnoreTheClock()
    {
        QFETCH(ThemeChoice, choice);
        QFETCH(ThemeMode, mode);
        auto clock = std::make_shared<ManualClock>();
        // 22:00 falls in the night, so the light row fails if the clock has a say.
        advanceTo(*clock, QTime(22, 0));
        Theme theme;
        ThemeSwitcher switcher(theme, choice, clock, QTimeZone::utc());
        QCOMPARE(theme.mode(), mode);
        QCOMPARE(clock->activeTimerCount(), 0); // nothing to wake up for
        QSignalSpy changes(&switcher, &ThemeSwitcher::themeChanged);
        // A whole day passes both 07:00 and 20:00, the two moments at which a following switcher
        // would change.
        clock->advance(hours(24));
        QCOMPARE(theme.mode(), mode);
        QCOMPARE(changes.size(), 0);
    }

    void followsTheTimeOfDayAtTheExactSecond_data()
    {
        QTest::addColumn<QTime>("before");
        QTest::addColumn<ThemeMode>("modeBefore");
        QTest::addColumn<ThemeMode>("modeAfter");
        QTest::newRow("evening") << QTime(19, 59, 59) << ThemeMode::light << ThemeMode::dark;
        QTest::newRow("morning") << QTime(6, 59, 59) << ThemeMode::dark << ThemeMode::light;
    }
    void followsTheTimeOfDayAtTheExactSecond()
    {
        QFETCH(QTime, before);
        QFETCH(ThemeMode, modeBefore);
        QFETCH(ThemeMode, modeAfter);
        auto clock = std::make_shared<ManualClock>();
        Theme theme;
        ThemeSwitcher switcher(theme, ThemeChoice::followTimeOfDay, clock, QTimeZone::utc());
        QSignalSpy changes(&switcher, &ThemeSwitcher::themeChanged);
        advanceTo(*clock, before);
        QCOMPARE(theme.mode(), modeBefore);
        // Getting here may already have crossed a switch, depending on where the clock starts, so
        // the spy is emptied before the exact second is tested.
        changes.clear();
        // Splits the last second: 19:59:59 plus 999 ms is 19:59:59.999, and the next millisecond
        // lands on 20:00:00.000, where the new mode must already apply.
        clock->advance(milliseconds(999));
        QCOMPARE(theme.mode(), modeBefore); // 59.999 s: not yet
        QCOMPARE(changes.size(), 0);
        clock->advance(milliseconds(1));
        QCOMPARE(theme.mode(), modeAfter);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(theme.palette().pageBackground,
                 (modeAfter == ThemeMode::dark ? Palette::dark() : Palette::light()).pageBackground);
        // And back at the other end of the night, a full cycle later.
        clock->advance(hours(24));
        QCOMPARE(theme.mode(), modeAfter);
        // One change from before plus two in this day: the evening row turns light at 07:00 and
        // dark again at exactly 20:00. Both must be signalled within a single advance, so the
        // wake-up has to be set again after it fires.
        QCOMPARE(changes.size(), 3);
        QVERIFY(clock->activeTimerCount() == 1); // one wake-up pending, never a pile of them
    }

    void aChangedChoiceAppliesAtOnceAndStopsFollowing()
    {
        auto clock = std::make_shared<ManualClock>();
        advanceTo(*clock, QTime(21, 0));
        Theme theme;
        ThemeSwitcher switcher(theme, ThemeChoice::light, clock, QTimeZone::utc());
        QSignalSpy changes(&switcher, &ThemeSwitcher::themeChanged);
        switcher.setChoice(ThemeChoice::followTimeOfDay); // 21:00: night
        QCOMPARE(theme.mode(), ThemeMode::dark);
        QCOMPARE(changes.size(), 1);
        switcher.setChoice(ThemeChoice::dark); // same palette: nothing to repaint
        QCOMPARE(changes.size(), 1);
        // The fixed choice also cancels the wake-up set while following. Otherwise the move to
        // 08:00 below would pass 07:00 and could turn the theme light.
        QCOMPARE(clock->activeTimerCount(), 0);
        advanceTo(*clock, QTime(8, 0));
        QCOMPARE(theme.mode(), ThemeMode::dark);
        switcher.setChoice(ThemeChoice::followTimeOfDay); // 08:00: day
        QCOMPARE(theme.mode(), ThemeMode::light);
        // Counts the two real changes of mode: light to dark at 21:00, then dark to light at
        // 08:00.
        QCOMPARE(changes.size(), 2);
    }
};

QTEST_MAIN(ThemeSwitcherTest)
#include "theme_switcher_test.moc"
