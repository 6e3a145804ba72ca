/*
 * Switches the shared theme to the palette that the choice and the local hour call for, and keeps
 * it there with a single-shot timer. The constructor, setChoice() and the timer's callback run
 * follow() first, then arm(), so each wait is worked out after the palette is right.
 */
#include "views/theme_switcher.h"

#include "core/clock_and_timers.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

ThemeSwitcher::ThemeSwitcher(Theme &theme, ThemeChoice choice,
                             std::shared_ptr<ClockAndTimers> clock, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_theme(theme)
    , m_choice(choice)
    , m_clock(std::move(clock))
    , m_zone(std::move(zone))
{
    follow();
    arm();
}

ThemeSwitcher::~ThemeSwitcher() = default;

void ThemeSwitcher::setChoice(ThemeChoice choice)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    const bool changed = follow();
    arm();
    if (changed)
        emit themeChanged();
}

QDateTime ThemeSwitcher::localNow() const
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(m_clock->wallNow().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, m_zone);
}

ThemeMode ThemeSwitcher::wantedMode() const
{
    return themeModeFor(m_choice, localNow().time());
}

bool ThemeSwitcher::follow()
{
    const ThemeMode wanted = wantedMode();
    if (wanted == m_theme.mode())
        return false;
    m_theme.setMode(wanted);
    return true;
}

void ThemeSwitcher::arm()
{
    m_timer.reset();
    if (m_choice != ThemeChoice::followTimeOfDay)
        return;
    // Wake exactly at the next 07:00 or 20:00, or within a minute, whichever comes first.
    const QDateTime now = localNow();
    // At 19:59:30 the 20:00 boundary is 30 s ahead and wins; at 12:00 it is 8 hours off, so the
    // cap of 60 s stands.
    std::chrono::milliseconds wait = longestWait;
    for (int days = 0; days <= 1; ++days) {
        for (int hour : {dayStartHour, nightStartHour}) {
            const QDateTime boundary(now.date().addDays(days), QTime(hour, 0), m_zone);
            const qint64 ahead = now.msecsTo(boundary);
            if (ahead > 0)
                wait = std::min(wait, std::chrono::milliseconds(ahead));
        }
    }
    // Assigning m_timer keeps the handle that arm() resets when the choice no longer follows the
    // hour.
    m_timer = m_clock->startSingleShot(wait, [this] {
        if (follow())
            emit themeChanged();
        arm();
    });
}
