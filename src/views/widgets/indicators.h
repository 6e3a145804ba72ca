#pragma once

#include "models/enums.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/pills.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <QWidgetItem>

class AppLocalizations;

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

// The risk level of a recommendation as a pill: a circle icon and "{level} risk" in the level's
// colour (green, orange or red).
class RiskBadge final : public InfoPill
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RiskBadge)

public:
    RiskBadge(const Theme &theme, RiskLevel level, const AppLocalizations &l10n,
              QWidget *parent = nullptr);

    void setLevel(RiskLevel level, const AppLocalizations &l10n);
    RiskLevel level() const { return m_level; }

    // The catalog key of a level's badge word: risk_low, risk_medium or risk_high.
    static QString levelKey(RiskLevel level);

private:
    RiskLevel m_level;
};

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
