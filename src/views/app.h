#pragma once

#include <QMainWindow>

// The application window. The dashboard screen is placed in it as the central widget.
class App final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    explicit App(QWidget *parent = nullptr);
};
