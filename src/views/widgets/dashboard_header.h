#pragma once

#include "models/enums.h"

#include <QLocale>
#include <QString>
#include <QWidget>

#include <optional>

class ActionButton;
class AppLocalizations;
class ConnectionChip;
class ElidedLabel;
class InfoPill;
class LanguageSelector;
class MockScenarioPanel;
class QLineEdit;
class Theme;
class UrlField;

// What the header shows, read from the controller at each refresh.
struct DashboardHeaderState
{
    Esp32ConnectionStatus connectionStatus = Esp32ConnectionStatus::connecting;
    bool isSimulating = false;
    bool isRemoteMock = false;
    std::optional<QString> errorMessage;
    QString socketUrl;
    std::optional<QString> remoteMode;
    QLocale locale;
    // Qt's own description behind errorMessage, shown as its tooltip.
    std::optional<QString> errorDetail;
    // The URL field's own message about the text typed in it (invalid URL); stays until the text
    // changes, whatever the link does.
    std::optional<QString> urlFieldMessage;
    bool isSnapshotPending = false;
};

// The top block of the dashboard: title, language selector, link status and URL, the URL field,
// the Apply URL / Reconnect / Simulate buttons, the scenario panel while the device plays test
// data, and the current error text. Keeps no state of its own besides the text being typed.
class DashboardHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardHeader)

public:
    static constexpr int firstBlockMaxWidth = 620;
    static constexpr int blockSpacing = 16;

    explicit DashboardHeader(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const DashboardHeaderState &state, const AppLocalizations &l10n);

    // The text being edited in the URL field.
    QLineEdit *urlEdit() const;

    // Parts, for the screen and for tests.
    QWidget *firstBlock() const { return m_firstBlock; }
    QWidget *buttonBlock() const { return m_buttonBlock; }
    LanguageSelector *languageSelector() const { return m_languageSelector; }
    ConnectionChip *connectionChip() const { return m_connectionChip; }
    InfoPill *urlPill() const { return m_urlPill; }
    UrlField *urlField() const { return m_urlField; }
    ActionButton *applyUrlButton() const { return m_applyUrl; }
    ActionButton *reconnectButton() const { return m_reconnect; }
    ActionButton *simulateButton() const { return m_simulate; }
    ActionButton *sessionsButton() const { return m_sessions; }
    ActionButton *settingsButton() const { return m_settings; }
    MockScenarioPanel *mockScenarioPanel() const { return m_mockPanel; }
    ElidedLabel *errorLabel() const { return m_errorLabel; }
    ElidedLabel *urlFieldMessageLabel() const { return m_urlMessage; }
    // Adds a status pill after the connection chip and the URL (the ward link's, for example).
    void addStatusPill(QWidget *pill);
    bool isUrlFieldMessageShown() const;
    QString title() const;
    // Whether the error line and the scenario panel are part of the header now.
    bool isErrorShown() const;
    bool isMockScenarioPanelShown() const;

signals:
    void localeSelected(const QLocale &locale);
    void applyUrlRequested();
    void reconnectRequested();
    void toggleSimulationRequested();
    void snapshotRequested();
    void mockScenarioSelected(const QString &name);
    void sessionsRequested();
    void settingsRequested();

private:
    ElidedLabel *m_title;
    QWidget *m_firstBlock;
    QWidget *m_buttonBlock;
    LanguageSelector *m_languageSelector;
    ConnectionChip *m_connectionChip;
    InfoPill *m_urlPill;
    UrlField *m_urlField;
    QWidget *m_mockSection;
    MockScenarioPanel *m_mockPanel;
    QWidget *m_errorSection;
    ElidedLabel *m_errorLabel;
    QWidget *m_urlMessageSection;
    ElidedLabel *m_urlMessage;
    ActionButton *m_applyUrl;
    ActionButton *m_reconnect;
    ActionButton *m_simulate;
    ActionButton *m_sessions;
    ActionButton *m_settings;
};
