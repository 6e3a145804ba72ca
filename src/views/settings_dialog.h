#pragma once

#include "core/localization/app_localizations.h"
#include "core/settings/app_settings.h"
#include "views/settings_choices.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The settings window. Every change is announced at once (`choicesChanged`), so the dashboard
// shows it while the window is still open; Cancel, Escape or closing the window announce the
// choices it opened with, so nothing is left half-changed. OK keeps what is shown.
class SettingsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialog)

public:
    SettingsDialog(const SettingsChoices &current, const AppLocalizations &l10n,
                   QWidget *parent = nullptr);

    // What the controls show now.
    SettingsChoices choices() const;
    // What the window opened with, and what Cancel returns to.
    const SettingsChoices &original() const { return m_original; }

    // Controls, for tests and keyboard users.
    QRadioButton *themeButton(ThemeChoice theme) const;
    QCheckBox *autoReconnectBox() const { return m_autoReconnect; }
    QCheckBox *alertSoundBox() const { return m_alertSound; }
    QComboBox *supineIntervalBox() const { return m_supineInterval; }
    QComboBox *seatedIntervalBox() const { return m_seatedInterval; }
    QDoubleSpinBox *asymmetryThresholdBox() const { return m_asymmetryThreshold; }
    QSpinBox *retentionDaysBox() const { return m_retentionDays; }
    enum class WardField {
        url,
        wardId,
        bedId,
        bedLabel,
        caFile,
        certFile,
        keyFile,
        user,
        passwordFile
    };
    QLineEdit *wardEdit(WardField field) const;
    QLineEdit *reportBedEdit() const { return m_reportBed; }
    QLineEdit *reportPatientEdit() const { return m_reportPatient; }
    // Why the ward fields cannot be used, or empty.
    QLabel *wardProblemLabel() const { return m_wardProblem; }
    QAbstractButton *okButton() const { return m_ok; }
    QAbstractButton *cancelButton() const { return m_cancel; }

public slots:
    void accept() override;
    void reject() override;

signals:
    // The choices now in force: after each change, and the original ones on Cancel.
    void choicesChanged(const SettingsChoices &choices);

private:
    void showChoices(const SettingsChoices &choices);
    void announce();
    WardSettings wardFromFields() const;
    // Shows why the ward fields cannot be used (and puts the focus on the field at fault), or
    // clears the message; true when they can be used.
    bool checkWard(bool focusField);

    const AppLocalizations m_l10n;
    SettingsChoices m_original;
    SettingsChoices m_announced;
    QRadioButton *m_light;
    QRadioButton *m_dark;
    QRadioButton *m_followTimeOfDay;
    QCheckBox *m_autoReconnect;
    QCheckBox *m_alertSound;
    QComboBox *m_supineInterval;
    QComboBox *m_seatedInterval;
    QDoubleSpinBox *m_asymmetryThreshold;
    QSpinBox *m_retentionDays;
    QLineEdit *m_reportBed;
    QLineEdit *m_reportPatient;
    QList<QLineEdit *> m_wardEdits;
    QLabel *m_wardProblem;
    // The ward as last checked: what `choices()` gives until OK checks the fields again.
    WardSettings m_checkedWard;
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
};
