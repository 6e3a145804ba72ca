#include <QApplication>

#include "views/app.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    App window;
    window.show();
    return application.exec();
}
