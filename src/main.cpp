#include "services/recording/recorder.h"
#include "viewmodels/clock_and_timers.h"
#include "views/app.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));

    const Theme theme(loadFonts());
    // A missing typeface or icon font is not fatal; say once what is used instead.
    if (!theme.fonts().interAvailable)
        qWarning("Inter typeface not found; using %s", qPrintable(theme.fonts().textFamily));
    if (!theme.hasIconFont())
        qWarning("No Material Icons font found; icons are left blank");
    applyApplicationTheme(application, theme);

    // Declared before the window, so that the window (and its link to the recorder) goes first and
    // the recorder then closes the session and writes what is queued.
    SystemClockAndTimers recordingClock;
    RecordingSettings recordingSettings;
    recordingSettings.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    Recorder recorder(recordingSettings, recordingClock);

    App window(theme);
    window.screen()->setRecorder(&recorder);
    window.show();
    return application.exec();
}
