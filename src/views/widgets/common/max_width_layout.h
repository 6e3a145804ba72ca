#pragma once

#include "views/widgets/common/width_layout.h"

// Stacks its items at the left, each no wider than `maxWidth` (and the width received), with
// `spacing` between them. Unlike a box layout it measures each item's height at the width the
// item will really get, so wrapped text under a width cap is never cut.
class MaxWidthLayout final : public WidthLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaxWidthLayout)

public:
    MaxWidthLayout(int maxWidth, int spacing, QWidget *parent = nullptr);

protected:
    Placement place(const QList<QLayoutItem *> &visible, int width) const override;

private:
    int m_maxWidth;
    int m_spacing;
};
