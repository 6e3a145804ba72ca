#pragma once

#include "views/widgets/common/selector_button.h"

#include <QString>

class ElidedLabel;
class MaterialIcon;
class QVariantAnimation;
class Theme;

// One choice of the posture toggle: icon, label (at most two lines, then an ellipsis) and, while
// selected, a check mark. Its fill and border fade between the two looks over 180 ms with an
// ease-out curve. Keyboard, selection and speech are the selector button's.
class PostureModeOption final : public SelectorButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PostureModeOption)

public:
    // How long the option takes to change its look after a switch.
    static constexpr int selectionAnimationMs = 180;

    PostureModeOption(const Theme &theme, const QString &iconName, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    bool isCheckShown() const;
    // 0 for the plain look, 1 for the selected look; in between while the look changes.
    qreal selectionProgress() const { return m_progress; }
    ElidedLabel *labelWidget() const { return m_label; }
    MaterialIcon *iconWidget() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void selectionChanged() override;

private:
    void applyColors();

    const Theme &m_theme;
    MaterialIcon *m_icon;
    ElidedLabel *m_label;
    QWidget *m_checkBox;
    QVariantAnimation *m_animation;
    qreal m_progress = 0;
};
