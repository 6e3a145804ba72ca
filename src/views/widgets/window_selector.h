#pragma once

#include "core/enums.h"

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <functional>

class Theme;

// The compact segmented selector of the history window: three segments, one always selected,
// without a check mark. Arrow keys move the selection when it has focus.
class WindowSelector final : public QWidget
{
    Q_DISABLE_COPY_MOVE(WindowSelector)

public:
    static constexpr int segmentHeight = 32;
    static constexpr int labelBoxWidth = 48;
    static constexpr int segmentPadding = 12;

    WindowSelector(const Theme &theme, std::function<void(HistoryWindow)> onChosen,
                   QWidget *parent = nullptr);

    HistoryWindow selected() const { return m_selected; }
    void setSelected(HistoryWindow window);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Centre of segment `index`, for pointing at it.
    QPoint segmentCentre(int index) const { return segmentRect(index).center().toPoint(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Left and Right step through the windows and stop at either end.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static int segmentWidth() { return labelBoxWidth + 2 * segmentPadding; }
    QRectF segmentRect(int index) const;
    void choose(HistoryWindow window);

    const Theme &m_theme;
    std::function<void(HistoryWindow)> m_onChosen;
    HistoryWindow m_selected = HistoryWindow::fiveMinutes;
};
