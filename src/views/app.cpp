/*
 * Gives the main window its title and the size it starts with.
 */
#include "views/app.h"

App::App(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Varnelo"));
    resize(1400, 900);
}
