#pragma once

#include "views/widgets/common/selector_button.h"
#include "views/widgets/common/theme.h"

// A choice chip: 32 high, corners rounded at 8, a 1-pixel outline. A selected chip is filled
// with translucent cyan, shows a check mark and writes its label in primary blue. Keyboard,
// selection and speech are the selector button's.
class ChoiceChip final : public SelectorButton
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A selected chip is wider by its check mark.
    void selectionChanged() override { updateGeometry(); }

private:
    const Theme &m_theme;
};
