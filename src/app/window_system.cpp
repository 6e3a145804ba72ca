/*
 * Decides from three strings alone whether a window can be opened: a display answers at once,
 * otherwise the platform list is searched.
 */
#include "app/window_system.h"

#include <QStringList>

bool windowSystemConfigured(const QString &platform, const QString &x11Display,
                            const QString &waylandDisplay)
{
    const bool display = !x11Display.trimmed().isEmpty() || !waylandDisplay.trimmed().isEmpty();
    if (display)
        return true;
    const QStringList choices = platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (choices.isEmpty())
        return false; // Qt's default on Linux: X11 or Wayland
    for (const QString &choice : choices) {
        const QString name = choice.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name.isEmpty())
            continue;
        // One entry that needs no display is enough: with both displays empty, "xcb;offscreen:a=b"
        // gives true.
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return true;
    }
    return false;
}
