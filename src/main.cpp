/*
 * Sets the application's name, version and desktop file name, then hands control to runVarnelo(),
 * whose result becomes the exit code.
 */
#include "views/app_launcher.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
    QApplication::setApplicationVersion(QStringLiteral(VARNELO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("varnelo"));
    return runVarnelo(application);
}
