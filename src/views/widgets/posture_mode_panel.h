#pragma once

#include "models/enums.h"
#include "views/widgets/posture_mode_option.h"

#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class Theme;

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
    static constexpr int selectionAnimationMs = PostureModeOption::selectionAnimationMs;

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
