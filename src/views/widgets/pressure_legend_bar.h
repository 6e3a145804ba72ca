#pragma once

#include <QWidget>

// The pressure legend's bar: the five stops of the pressure scale, left to right, with round
// ends.
class PressureLegendBar final : public QWidget
{
public:
    explicit PressureLegendBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
