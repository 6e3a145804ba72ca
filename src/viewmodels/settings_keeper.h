#pragma once

#include "core/settings/app_settings.h"
#include "core/settings/settings_store.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

class DashboardController;

// Writes the user's choices back to the settings as they are made. It remembers what the
// controller showed at the start (which may include command-line overrides) and stores a field only
// when the user changes it afterwards, so an override lasts one run and is never written back.
class SettingsKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsKeeper)

public:
    // `stored` is what the file held at the start (or the defaults); `controller` must outlive
    // the keeper or be destroyed first (the keeper then stops following it).
    SettingsKeeper(SettingsStore store, AppSettings stored, DashboardController &controller,
                   QObject *parent = nullptr);

    const AppSettings &stored() const { return m_stored; }

    // Stored at once: the window's geometry when it closes.
    void setWindowGeometry(const QByteArray &geometry);
    // Stored at once: the repositioning intervals and alert sound the user chose.
    void setRepositioning(int supineMinutes, int seatedMinutes, bool alertSound);
    // Stored at once: the choices of the settings dialog. Values are brought into their ranges
    // first, as the store would on reading them.
    void setTheme(ThemeChoice theme);
    void setAutoReconnect(bool enabled);
    void setAsymmetryThreshold(double celsius);
    void setRecordingRetentionDays(int days);
    // Stored at once; the ward reads it at the next start.
    void setWard(const WardSettings &ward);
    // Stored at once: the shift report's bed and patient labels.
    void setReportLabels(const QString &bed, const QString &patient);

private:
    void follow();
    void save();
    template<typename T>
    void store(T &field, const T &value);

    SettingsStore m_store;
    AppSettings m_stored;
    QPointer<DashboardController> m_controller;
    // What the controller showed when last looked at.
    QString m_seenUrl;
    QString m_seenLanguage;
    PatientPostureMode m_seenPosture;
    HistoryWindow m_seenWindow;
};
