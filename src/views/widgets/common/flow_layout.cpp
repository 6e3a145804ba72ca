#include "views/widgets/common/flow_layout.h"

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent)
    : WidthLayout(parent)
{ }

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget *parent)
    : WidthLayout(parent)
{
    m_options.spacing = spacing;
    m_options.runSpacing = runSpacing;
}

void FlowLayout::setItemSpacing(int spacing)
{
    m_options.spacing = spacing;
    invalidate();
}

void FlowLayout::setRunSpacing(int runSpacing)
{
    m_options.runSpacing = runSpacing;
    invalidate();
}

void FlowLayout::setAlignment(FlowAlignment alignment)
{
    m_options.alignment = alignment;
    invalidate();
}

void FlowLayout::setCrossAlignment(FlowCrossAlignment alignment)
{
    m_options.crossAlignment = alignment;
    invalidate();
}

FlowGeometry FlowLayout::geometryFor(const QList<QLayoutItem *> &visible, int width) const
{
    QList<QSize> sizes;
    sizes.reserve(visible.size());
    for (const QLayoutItem *item : visible) {
        const int w = std::min(itemNaturalWidth(item), std::max(0, width));
        sizes.append(QSize(w, itemHeight(item, w)));
    }
    return flowGeometry(sizes, width, m_options);
}

WidthLayout::Placement FlowLayout::place(const QList<QLayoutItem *> &visible, int width) const
{
    const FlowGeometry geometry = geometryFor(visible, width);
    return {geometry.rects, geometry.height};
}

int FlowLayout::naturalWidth(const QList<QLayoutItem *> &visible) const
{
    QList<QSize> sizes;
    for (const QLayoutItem *item : visible)
        sizes.append(QSize(itemNaturalWidth(item), 0));
    return flowSingleLineWidth(sizes, m_options.spacing);
}

// Items narrower than the line are placed at the line's width (a button then shortens its words),
// so the row fits any width. Claiming the widest item's width as a minimum made the layouts above
// ask for the row's height at that width while it was placed narrower, on more lines: the lines
// that did not fit were drawn over by what follows.
int FlowLayout::minimumWidth(const QList<QLayoutItem *> &) const
{
    return 0;
}
