/*
 * Builds the main window around the dashboard screen and keeps its language and colours in step
 * with the user's choices. A language request from the screen comes back into the window's own
 * setter, which passes it down to the bedside and then announces it. The free functions work out
 * the first window size and push theme colours into Qt's application palette, once at start and
 * again after each palette change.
 */
#include "app/app.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/readable_style.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <algorithm>

App::App(const Theme &theme, DashboardControllerFactory controllerFactory, QWidget *parent)
    : App(theme, AppStart{initialLocale()}, std::move(controllerFactory), parent)
{
}

// Only the language of the requested locale is kept, so a regional variant is dropped. The bedside
// is built before the screen pointer is read from it; the member order in the class must keep it
// that way.
App::App(const Theme &theme, const AppStart &start, DashboardControllerFactory controllerFactory,
         QWidget *parent)
    : QMainWindow(parent)
    , m_locale(QLocale(start.locale.language()))
    , m_bedside(
          std::make_unique<BedsideWiring>(theme, m_locale, controllerFactory, start.bedsideStart))
    , m_screen(&m_bedside->screen())
{
    // The product name, never translated.
    setWindowTitle(QStringLiteral("Varnelo"));
    QWidget::setLocale(m_locale);
    // Qt's main window now owns the screen, which is why the destructor takes it back before
    // deleting it.
    setCentralWidget(m_screen);
    setMinimumSize(minimumWindowSize);
    // Without a screen the fallback passes in about 1556 x 1000, whose 90 % is exactly 1400 x 900.
    if (const QScreen *display = QWidget::screen())
        resize(initialWindowSize(display->availableGeometry().size()));
    else
        resize(initialWindowSize(QSize(1400, 900) * 10 / 9));
    connect(m_screen, &DashboardScreen::localeChangeRequested, this, &App::setLocale);
}

QSize initialWindowSize(const QSize &available)
{
    constexpr QSize largest {1400, 900};
    const auto side = [](int availableSide, int largestSide, int smallestSide) {
        // 90 % of the screen, rounded down so that it never exceeds it.
        return std::max(smallestSide, std::min(largestSide, availableSide * 9 / 10));
    };
    // For example, 1920 x 1080 gives 1728 x 972, capped to 1400 x 900; 1280 x 720 gives 1152 x
    // 648; a width of 300 gives 270, raised to 360.
    return {side(available.width(), largest.width(), minimumWindowSize.width()),
            side(available.height(), largest.height(), minimumWindowSize.height())};
}

App::~App()
{
    // The screen goes first, then the bedside's controller is disposed while the window still
    // exists.
    delete takeCentralWidget();
    m_bedside.reset();
}

void App::raiseToFront()
{
    // Restoring is kept for a minimized window, because showNormal() would also undo a maximized
    // one.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

QLocale App::initialLocale()
{
    return QLocale(QLocale::Spanish);
}

void App::setLocale(const QLocale &locale)
{
    // Only the language code counts; unsupported languages are not offered by the selector and
    // fall back to Spanish texts in the catalog.
    const QLocale language(locale.language());
    if (language.language() == m_locale.language())
        return;
    // Stored before the signal, so that a listener calling locale() already reads the new
    // language.
    m_locale = language;
    QWidget::setLocale(language);
    m_bedside->setLocale(language);
    emit localeChanged(language);
}

void applyApplicationTheme(QApplication &application, const Theme &theme)
{
    const Palette &colors = theme.palette();
    // Installed once, before the palette: a new style resets the application palette.
    if (!qobject_cast<ReadableStyle *>(application.style()))
        application.setStyle(new ReadableStyle);
    application.setFont(theme.font(Theme::bodyMedium));
    // Starts from the current palette, so roles not set below keep their colours.
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    palette.setColor(QPalette::Base, colors.surface);
    palette.setColor(QPalette::WindowText, colors.text);
    palette.setColor(QPalette::Text, colors.text);
    palette.setColor(QPalette::ButtonText, colors.text);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::Highlight, colors.primary);
    palette.setColor(QPalette::HighlightedText, colors.onPrimary);
    // Tooltips are inverted: the text colour is their background.
    palette.setColor(QPalette::ToolTipBase, colors.text);
    palette.setColor(QPalette::ToolTipText, colors.onPrimary);
    palette.setColor(QPalette::PlaceholderText, colors.secondaryText);
    palette.setColor(QPalette::Link, colors.primary);
    application.setPalette(palette);
}

void applyThemeChange(QApplication &application, const Theme &theme)
{
    // The theme must already hold its new palette, since both the old and the new one are read
    // from it here.
    applyApplicationTheme(application, theme);
    for (QWidget *window : QApplication::topLevelWidgets())
        announceThemeChange(window, theme.previousPalette(), theme.palette());
}
