#pragma once

#include "models/enums.h"
#include "views/widgets/common/selector_button.h"
#include "views/widgets/common/theme.h"

#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class MaterialIcon;
class QVariantAnimation;

// One choice of the posture toggle: icon, label (at most two lines, then an ellipsis) and, while
// selected, a check mark. Its fill and border fade between the two looks over 180 ms with an
// ease-out curve. Keyboard, selection and speech are the selector button's.
class PostureModeOption final : public SelectorButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PostureModeOption)

public:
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

// Lets the user say whether the person on the mat is seated or lying down. Keeps no state: the
// selection mirrors the mode handed in at every refresh, and a tap only asks for a change.
class PostureModePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PostureModePanel)

public:
    // A toggle at least this wide puts the two options side by side.
    static constexpr int toggleRowBreakpoint = 390;
    static constexpr int toggleBorder = 1;
    static constexpr int togglePadding = 4;
    // How long the options take to change their look after a switch.
    static constexpr int selectionAnimationMs = 180;

    explicit PostureModePanel(const Theme &theme, QWidget *parent = nullptr);

    void refresh(PatientPostureMode mode, const AppLocalizations &l10n);

    PatientPostureMode postureMode() const { return m_mode; }
    // Whether a toggle `toggleWidth` wide shows its options in one row.
    static bool isToggleRow(int toggleWidth);

    QWidget *toggle() const { return m_toggle; }
    PostureModeOption *option(PatientPostureMode mode) const;

signals:
    void postureModeSelected(PatientPostureMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    PatientPostureMode m_mode = PatientPostureMode::supine;
    ElidedLabel *m_title;
    ElidedLabel *m_description;
    QWidget *m_toggle;
    PostureModeOption *m_seated;
    PostureModeOption *m_supine;
};
