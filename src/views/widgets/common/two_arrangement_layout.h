#pragma once

#include "views/widgets/common/layout_math.h"
#include "views/widgets/common/width_layout.h"

#include <QHash>

// Two arrangements of the same items, chosen by the width received: at or above the breakpoint a
// row of columns (fixed, natural or sharing the rest; items of one column stacked in it), below it
// one stacked column in a separate order. Used by section headers, toggles and the clinical
// layout.
class TwoArrangementLayout final : public WidthLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TwoArrangementLayout)

public:
    explicit TwoArrangementLayout(QWidget *parent = nullptr);

    void setBreakpoint(int width);
    // The row arrangement's columns, left to right.
    void setColumns(const QList<ArrangementColumn> &columns);
    void setColumnGap(int gap);
    void setItemGap(int gap);
    void setStackGap(int gap);
    void setRowAlignment(RowCrossAlignment alignment);
    const ArrangementOptions &options() const { return m_options; }

    // Adds `widget` to `column` of the row arrangement, at `stackOrder` in the stacked one; when
    // stacked it takes the full width, or its natural width at the left.
    void addWidget(QWidget *widget, int column, int stackOrder, bool stretchWhenStacked = true);

protected:
    Placement place(const QList<QLayoutItem *> &visible, int width) const override;
    int naturalWidth(const QList<QLayoutItem *> &visible) const override;

private:
    struct Role
    {
        int column = 0;
        int stackOrder = 0;
        bool stretchWhenStacked = true;
    };
    QList<ArrangedItem> arranged(const QList<QLayoutItem *> &visible) const;

    ArrangementOptions m_options;
    QHash<const QWidget *, Role> m_roles;
};
