#pragma once

#include "app/bedside_wiring.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/theme.h"

#include <QLocale>
#include <QMainWindow>
#include <QSize>

#include <memory>

class QApplication;

// How the window starts: its language, and whether the dashboard connects or simulates.
struct AppStart
{
    QLocale locale = QLocale(QLocale::Spanish);
    Bedside::Start bedsideStart = Bedside::Start::connect;
};

// The application window. It holds the one application-wide setting, the language (Spanish at
// the first start, whatever the system says; later the stored or requested one), and shows the
// dashboard screen as its only content.
class App final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    // `theme` must outlive the window.
    explicit App(const Theme &theme, DashboardControllerFactory controllerFactory = {},
                 QWidget *parent = nullptr);
    App(const Theme &theme, const AppStart &start, DashboardControllerFactory controllerFactory = {},
        QWidget *parent = nullptr);
    ~App() override;

    // Brings the window to the front (a second start with the same data folder asked for it).
    void raiseToFront();

    QLocale locale() const { return m_locale; }
    // The only way to change the language. A language already shown changes nothing.
    void setLocale(const QLocale &locale);

    DashboardScreen *screen() const { return m_screen; }
    // The bedside on show and what joins it to the screen.
    BedsideWiring &bedside() const { return *m_bedside; }

    // The language of the first start.
    static QLocale initialLocale();

signals:
    void localeChanged(const QLocale &locale);

private:
    QLocale m_locale;
    std::unique_ptr<BedsideWiring> m_bedside;
    DashboardScreen *m_screen;
};

// The smallest window the dashboard keeps usable.
constexpr QSize minimumWindowSize {360, 480};
// The first window's size on a screen whose available area (without task bars) is `available`:
// at most 90 % of it each way, so the title bar, the scroll bar and the bottom edge are on the
// screen, and at most 1400 x 900; never below the minimum window size.
QSize initialWindowSize(const QSize &available);

// Applies the theme to the toolkit's own widgets (menus, tooltips, scroll bars): Inter for text,
// the page background, the primary colour for highlights and the dark text colour.
void applyApplicationTheme(QApplication &application, const Theme &theme);
// After the theme's palette changed in place: the toolkit's widgets and every open window (the
// dashboard, the settings, menus) take the new colours, without rebuilding anything.
void applyThemeChange(QApplication &application, const Theme &theme);
