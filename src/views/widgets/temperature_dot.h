#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QLayoutItem;

// A 13-pixel dot in a temperature's grading colour with a soft glow of the same colour around
// it. The widget is larger than the dot so the glow is not clipped; put it into a layout through
// TemperatureDot::layoutItem(), which reserves only the dot itself and lets the glow spill over
// the neighbouring gap, the way a shadow does.
class TemperatureDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TemperatureDot)

public:
    static constexpr int diameter = 13;
    // How far the glow reaches beyond the dot on every side.
    static constexpr int glowExtent = 10;

    explicit TemperatureDot(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A layout item that takes diameter x diameter in its layout and centres the whole widget,
    // glow included, on that square. The layout owns the item. Unlike QLayout::addWidget, adding
    // an item does not reparent, so the dot must already be a child of the layout's widget.
    QLayoutItem *layoutItem();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void renderGlow(qreal devicePixelRatio);

    QColor m_color;
    QImage m_glow;
};
