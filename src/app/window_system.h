#pragma once

#include <QString>

// Whether Qt's platform (QT_QPA_PLATFORM, possibly a ';'-separated list of fallbacks with
// ':options') can open a window with the display variables given. An X11 or Wayland platform (the
// default one when none is named) needs DISPLAY or WAYLAND_DISPLAY; any other platform (offscreen,
// eglfs, vnc, ...) brings its own. Without this check Qt aborts inside QApplication's
// constructor, which looks like a crash to whoever started the program.
bool windowSystemConfigured(const QString &platform, const QString &x11Display,
                            const QString &waylandDisplay);
