#pragma once

#include "core/settings/app_settings.h"
#include "views/widgets/common/theme.h"

#include <QObject>
#include <QTimeZone>

#include <chrono>
#include <memory>

class ClockAndTimers;
class TimerHandle;

// Keeps the theme's palette on the user's choice: light, dark, or dark from 20:00 to 07:00 local
// time. With the time of day it changes the palette by itself at those hours, whether the window
// is busy or not; the clock is injected, so tests move time instead of waiting.
class ThemeSwitcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeSwitcher)

public:
    // The time of day is looked at again at least this often, so that a clock set forward or
    // back (or a daylight-saving change) is followed within a minute.
    static constexpr std::chrono::seconds longestWait{60};

    // Puts `theme` on the palette of `choice` at once (without signalling). `theme` and `clock`
    // must outlive the switcher.
    ThemeSwitcher(Theme &theme, ThemeChoice choice, std::shared_ptr<ClockAndTimers> clock,
                  QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);
    ~ThemeSwitcher() override;

    ThemeChoice choice() const { return m_choice; }
    void setChoice(ThemeChoice choice);
    ThemeMode mode() const { return m_theme.mode(); }

signals:
    // The theme's palette changed in place; everything painted from it must take it again.
    void themeChanged();

private:
    QDateTime localNow() const;
    ThemeMode wantedMode() const;
    // Applies the wanted palette; true when it changed.
    bool follow();
    void arm();

    Theme &m_theme;
    ThemeChoice m_choice;
    std::shared_ptr<ClockAndTimers> m_clock;
    QTimeZone m_zone;
    std::unique_ptr<TimerHandle> m_timer;
};
