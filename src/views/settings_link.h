#pragma once

#include "views/settings_dialog.h"

#include <QObject>
#include <QPointer>

class DashboardScreen;
class SettingsKeeper;

// Opens the settings window from the header's Settings button and puts each choice into force as
// it is made: reconnection on the controller, intervals and sound on the repositioning view-model,
// the asymmetry threshold on the temperatures, the theme through `themeChoiceChanged`, and every
// one of them into the settings file through the keeper. The recording retention is only stored:
// the recorder reads it at the next start.
class SettingsLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsLink)

public:
    // `screen` and `keeper` must outlive the link.
    SettingsLink(DashboardScreen &screen, SettingsKeeper &keeper, QObject *parent = nullptr);

    // The choices in force now.
    SettingsChoices current() const;
    void apply(const SettingsChoices &choices);

    // Opens the window (window-modal), or brings the open one forward.
    void openDialog();
    SettingsDialog *dialog() const { return m_dialog; }

signals:
    void themeChoiceChanged(ThemeChoice theme);

private:
    DashboardScreen &m_screen;
    SettingsKeeper &m_keeper;
    ThemeChoice m_theme;
    QPointer<SettingsDialog> m_dialog;
};
