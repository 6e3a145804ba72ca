#pragma once

#include "views/widgets/common/width_layout.h"

// The page of the dashboard: one content column placed by pageColumn() (side margins by width,
// capped at 1280 and centred on wide pages), with fixed margins above and below.
class PageLayout final : public WidthLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageLayout)

public:
    PageLayout(int topMargin, int bottomMargin, QWidget *parent = nullptr);

protected:
    Placement place(const QList<QLayoutItem *> &visible, int width) const override;
    int naturalWidth(const QList<QLayoutItem *> &visible) const override;
    int minimumWidth(const QList<QLayoutItem *> &visible) const override;
};
