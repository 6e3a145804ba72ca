#pragma once

#include "views/widgets/common/box_painter.h"

#include <QWidget>

// A plain rounded box behind other widgets: the light tiles, chips and banners of the panels.
// The box fills the whole widget; it has no shadow, so no room is left for one.
class RoundedBox : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedBox)

public:
    explicit RoundedBox(const BoxStyle &style, QWidget *parent = nullptr);

    const BoxStyle &boxStyle() const { return m_style; }
    void setBoxStyle(const BoxStyle &style);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    BoxStyle m_style;
};
