/*
 * Joins the settings dialog to the running dashboard and the settings keeper. openDialog() fills
 * the dialog from current(), and the dialog's choicesChanged comes back into apply(); Cancel takes
 * that path too, with the original choices. apply() takes a whole set of choices, not a
 * difference, so a field that current() left out would overwrite the value in force with a
 * default.
 */
#include "views/settings_link.h"

#include "core/localization/app_localizations.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/settings_keeper.h"
#include "views/dashboard_screen.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/temperature_section.h"

namespace {

// Dereferences the whole chain unchecked: the screen must already have its reading area, clinical
// layout and temperature section when current() or apply() runs.
TemperatureSection &temperatures(const DashboardScreen &screen)
{
    return *screen.readingArea()->clinicalLayout()->temperatureSection();
}

} // namespace

SettingsLink::SettingsLink(DashboardScreen &screen, SettingsKeeper &keeper, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_keeper(keeper)
    , m_theme(keeper.stored().theme)
{
    connect(screen.header(), &DashboardHeader::settingsRequested, this, &SettingsLink::openDialog);
}

SettingsChoices SettingsLink::current() const
{
    // Reconnection, intervals, sound and threshold are read from the live objects; retention, ward
    // and report labels from what the keeper has stored.
    const RepositionSettings &care = m_screen.careController().settings();
    SettingsChoices c;
    c.theme = m_theme;
    c.autoReconnect = m_screen.controller().autoReconnect();
    c.alertSound = care.alertSound();
    c.supineRepositionMinutes = int(care.interval(PatientPostureMode::supine).count());
    c.seatedRepositionMinutes = int(care.interval(PatientPostureMode::seated).count());
    c.asymmetryThresholdC = temperatures(m_screen).asymmetryThreshold();
    c.recordingRetentionDays = m_keeper.stored().recordingRetentionDays;
    c.ward = m_keeper.stored().ward;
    c.reportBedLabel = m_keeper.stored().bedLabel;
    c.reportPatientLabel = m_keeper.stored().patientLabel;
    return c;
}

void SettingsLink::apply(const SettingsChoices &choices)
{
    m_screen.controller().setAutoReconnect(choices.autoReconnect);
    m_keeper.setAutoReconnect(choices.autoReconnect);

    CareController &care = m_screen.careController();
    RepositionSettings repositioning = care.settings();
    // Clamped once, up front, so that the live settings and the stored ones get the same minutes.
    const int supine = AppSettings::clampRepositionMinutes(choices.supineRepositionMinutes);
    const int seated = AppSettings::clampRepositionMinutes(choices.seatedRepositionMinutes);
    repositioning.setInterval(PatientPostureMode::supine, std::chrono::minutes(supine));
    repositioning.setInterval(PatientPostureMode::seated, std::chrono::minutes(seated));
    repositioning.setAlertSound(choices.alertSound);
    // apply() also runs for unrelated changes, such as a new theme; the care controller is then
    // left alone.
    if (repositioning != care.settings())
        care.setSettings(repositioning);
    m_keeper.setRepositioning(supine, seated, choices.alertSound);

    const double threshold = AppSettings::clampAsymmetryThreshold(choices.asymmetryThresholdC);
    temperatures(m_screen).setAsymmetryThreshold(threshold);
    m_keeper.setAsymmetryThreshold(threshold);

    m_keeper.setRecordingRetentionDays(choices.recordingRetentionDays);
    m_keeper.setWard(choices.ward);
    m_screen.setReportLabels(choices.reportBedLabel, choices.reportPatientLabel);
    m_keeper.setReportLabels(choices.reportBedLabel, choices.reportPatientLabel);

    m_keeper.setTheme(choices.theme);
    if (choices.theme != m_theme) {
        // Updated before the signal, so that a slot calling current() already sees the new theme.
        m_theme = choices.theme;
        emit themeChoiceChanged(m_theme);
    }
}

void SettingsLink::openDialog()
{
    // The QPointer turns null once the closed dialog is deleted, so a later request builds a new
    // one from the choices then in force.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_dialog = new SettingsDialog(current(), AppLocalizations(m_screen.locale()),
                                  m_screen.window());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &SettingsDialog::choicesChanged, this, &SettingsLink::apply);
    m_dialog->open();
}
