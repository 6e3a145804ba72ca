/*
 * Holds the settings in memory and hands the whole set to the store when a value really changes.
 * Changes arrive in two ways: through the setters, and through follow(), which runs on the
 * controller's changed signal and compares four of its values with those last seen. Both compare
 * before they write, so repeating a choice does not touch the file.
 */
#include "viewmodels/settings_keeper.h"

#include "core/logging/log_categories.h"
#include "viewmodels/dashboard_controller.h"

#include <utility>

// The seen values come from the controller, not from `stored`. If the file holds URL A and the
// command line gave B, B counts as seen and A stays stored until the controller shows something
// else.
SettingsKeeper::SettingsKeeper(SettingsStore store, AppSettings stored,
                               DashboardController &controller, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_stored(std::move(stored))
    , m_controller(&controller)
    , m_seenUrl(controller.socketUrl())
    , m_seenLanguage(QLocale(controller.locale().language()).name().left(2))
    , m_seenPosture(controller.postureMode())
    , m_seenWindow(controller.historyWindow())
{
    QObject::connect(&controller, &DashboardController::changed, this, &SettingsKeeper::follow);
}

void SettingsKeeper::setWindowGeometry(const QByteArray &geometry)
{
    if (geometry == m_stored.windowGeometry)
        return;
    m_stored.windowGeometry = geometry;
    save();
}

void SettingsKeeper::setRepositioning(int supineMinutes, int seatedMinutes, bool alertSound)
{
    // Clamped before comparing, so a value out of range that clamps to the stored one causes no
    // write.
    const int supine = AppSettings::clampRepositionMinutes(supineMinutes);
    const int seated = AppSettings::clampRepositionMinutes(seatedMinutes);
    if (supine == m_stored.supineRepositionMinutes && seated == m_stored.seatedRepositionMinutes
        && alertSound == m_stored.alertSound)
        return;
    m_stored.supineRepositionMinutes = supine;
    m_stored.seatedRepositionMinutes = seated;
    m_stored.alertSound = alertSound;
    save();
}

// Both parameters deduce the same T, so a setter must pass exactly the field's type. The
// definition is visible in this source file alone, where its callers are.
template<typename T>
void SettingsKeeper::store(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    save();
}

void SettingsKeeper::setTheme(ThemeChoice theme)
{
    store(m_stored.theme, theme);
}

void SettingsKeeper::setAutoReconnect(bool enabled)
{
    store(m_stored.autoReconnect, enabled);
}

void SettingsKeeper::setAsymmetryThreshold(double celsius)
{
    store(m_stored.asymmetryThresholdC, AppSettings::clampAsymmetryThreshold(celsius));
}

void SettingsKeeper::setRecordingRetentionDays(int days)
{
    store(m_stored.recordingRetentionDays, AppSettings::clampRetentionDays(days));
}

void SettingsKeeper::setWard(const WardSettings &ward)
{
    store(m_stored.ward, ward);
}

void SettingsKeeper::setReportLabels(const QString &bed, const QString &patient)
{
    if (m_stored.bedLabel == bed && m_stored.patientLabel == patient)
        return;
    m_stored.bedLabel = bed;
    m_stored.patientLabel = patient;
    save();
}

void SettingsKeeper::follow()
{
    // Null once the controller has been destroyed.
    if (!m_controller)
        return;
    const DashboardController &controller = *m_controller;
    bool dirty = false;
    // Updates the seen value and the stored field together. The signal does not tell what changed,
    // so each value is tried, and several changes at once still make one save.
    auto take = [&](auto current, auto &seen, auto &field) {
        if (current == seen)
            return;
        seen = current;
        field = current;
        dirty = true;
    };
    // The URL changes only when the user applies one (Apply URL, Enter in the field).
    take(controller.socketUrl(), m_seenUrl, m_stored.socketUrl);
    // Must be the same expression as in the constructor, for example "de" from "de_DE"; otherwise
    // the first signal would look like a change of language.
    take(QLocale(controller.locale().language()).name().left(2), m_seenLanguage,
         m_stored.languageCode);
    take(controller.postureMode(), m_seenPosture, m_stored.postureMode);
    take(controller.historyWindow(), m_seenWindow, m_stored.historyWindow);
    if (dirty)
        save();
}

void SettingsKeeper::save()
{
    // After a failed write m_stored keeps the new value, and the next change hands it over again
    // with the rest.
    if (!m_store.save(m_stored))
        qCWarning(lcSettings, "cannot write the settings to %s", qPrintable(m_store.filePath()));
}
