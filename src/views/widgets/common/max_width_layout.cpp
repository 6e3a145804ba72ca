/*
 * Places the visible items in one left-aligned column and adds up its height.
 */
#include "views/widgets/common/max_width_layout.h"

#include <algorithm>

MaxWidthLayout::MaxWidthLayout(int maxWidth, int spacing, QWidget *parent)
    : WidthLayout(parent)
    , m_maxWidth(maxWidth)
    , m_spacing(spacing)
{ }

WidthLayout::Placement MaxWidthLayout::place(const QList<QLayoutItem *> &visible, int width) const
{
    Placement placement;
    int y = 0;
    for (int i = 0; i < visible.size(); ++i) {
        QLayoutItem *item = visible.at(i);
        if (i > 0)
            y += m_spacing;
        // The smallest limit wins: 500 received, a cap of 400 and an item maximum of 300 give 300.
        // The height is then measured at that width.
        const int w = std::min({std::max(0, width), m_maxWidth, item->maximumSize().width()});
        const int h = itemHeight(item, w);
        placement.rects.append(QRect(0, y, w, h));
        y += h;
    }
    placement.height = y;
    return placement;
}
