#include "views/app.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QApplication>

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

    App window(theme);
    window.show();
    return application.exec();
}
