#pragma once

#include "views/widgets/common/theme.h"

#include <QAbstractButton>

// A choice chip: 32 high, corners rounded at 8, a 1-pixel outline. A selected chip is filled
// with translucent cyan, shows a check mark and writes its label in primary blue. The chip never
// selects itself when clicked: whoever owns the state sets `selected`.
class ChoiceChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceChip)

public:
    static constexpr int chipHeight = 32;
    static constexpr int cornerRadius = 8;
    static constexpr int horizontalPadding = 12;
    static constexpr int checkSize = 18;
    static constexpr int checkGap = 6;

    ChoiceChip(const Theme &theme, const QString &text, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    bool m_selected = false;
};
