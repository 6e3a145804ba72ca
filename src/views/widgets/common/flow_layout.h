#pragma once

#include "views/widgets/common/layout_math.h"
#include "views/widgets/common/width_layout.h"

// A wrapping row: items at their natural widths, left to right, a new line whenever the next one
// does not fit; optionally spread to both ends and centred on each line.
class FlowLayout final : public WidthLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowLayout)

public:
    explicit FlowLayout(QWidget *parent = nullptr);
    FlowLayout(int spacing, int runSpacing, QWidget *parent = nullptr);

    void setItemSpacing(int spacing);
    void setRunSpacing(int runSpacing);
    void setAlignment(FlowAlignment alignment);
    void setCrossAlignment(FlowCrossAlignment alignment);
    const FlowOptions &options() const { return m_options; }

protected:
    Placement place(const QList<QLayoutItem *> &visible, int width) const override;
    int naturalWidth(const QList<QLayoutItem *> &visible) const override;
    int minimumWidth(const QList<QLayoutItem *> &visible) const override;

private:
    FlowGeometry geometryFor(const QList<QLayoutItem *> &visible, int width) const;

    FlowOptions m_options;
};
