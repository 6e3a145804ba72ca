#pragma once

#include "views/widgets/common/theme.h"

#include <QScrollArea>

class QScrollBar;

// The dashboard's vertically scrolling page. Its scroll bar floats over the page's right margin
// instead of taking layout width, so a window W wide lays the page out by the rules for W (a
// classic scroll bar took about 15 pixels and moved every breakpoint by as much). The handle is
// drawn in a grey that stands out on the light page.
//
// The page is a Tab stop of its own: it shows a focus ring while it has focus, and Home, End,
// Page Up and Page Down (and the arrows) scroll it.
class PageScrollArea final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageScrollArea)

public:
    static constexpr int scrollBarWidth = 10;
    // Distance of the floating bar from the window's right, top and bottom edges. The bar and
    // its inset stay inside the narrowest side margin of the page (16).
    static constexpr int scrollBarInset = 3;

    explicit PageScrollArea(const Theme &theme, QWidget *parent = nullptr);

    // The bar the user sees and drags; it mirrors the area's own (hidden) vertical scroll bar.
    QScrollBar *overlayScrollBar() const { return m_overlay; }
    bool isFocusRingShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOverlays();
    void syncRange();
    void showFocusRing(bool shown);

    QScrollBar *m_overlay;
    QWidget *m_focusRing;
};
