#pragma once

#include "views/widgets/common/layout_math.h"
#include "views/widgets/common/width_layout.h"

// Equal columns whose count follows the width (breakpoints), filled row by row with gaps. Items
// are either all of one fixed height (which may differ between one column and several), or each
// row is as high as its tallest item at the column width, but at least a minimum height.
class ColumnsLayout final : public WidthLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnsLayout)

public:
    explicit ColumnsLayout(QWidget *parent = nullptr);

    void setBreakpoints(const QList<ColumnBreakpoint> &breakpoints);
    void setGaps(int columnGap, int rowGap);
    // Every item this high: `singleColumn` when one column is shown, `severalColumns` otherwise.
    void setFixedItemHeight(int singleColumn, int severalColumns);
    // Rows as high as their tallest item, at least `minimum`.
    void setNaturalItemHeight(int minimum);

protected:
    Placement place(const QList<QLayoutItem *> &visible, int width) const override;
    int naturalWidth(const QList<QLayoutItem *> &visible) const override;

private:
    QList<ColumnBreakpoint> m_breakpoints;
    int m_columnGap = 0;
    int m_rowGap = 0;
    bool m_fixedHeight = true;
    int m_singleColumnHeight = 0;
    int m_severalColumnsHeight = 0;
    int m_minimumHeight = 0;
};
