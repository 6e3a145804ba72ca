#pragma once

#include "models/enums.h"

#include <QByteArray>
#include <QString>

enum class ThemeChoice { light, dark, followTimeOfDay };

// The user's choices that outlive a run. The defaults are the first start: Spanish, supine, the
// device's own address, a 5-minute history window.
struct AppSettings
{
    // Repositioning reminders are decision support; these are only the defaults of the setting.
    static constexpr int repositionStepMinutes = 15;
    static constexpr int minimumRepositionMinutes = 15;
    static constexpr int maximumRepositionMinutes = 240;
    static constexpr int defaultSupineRepositionMinutes = 120;
    static constexpr int defaultSeatedRepositionMinutes = 30;

    // Empty: the controller's default URL.
    QString socketUrl;
    QString languageCode = QStringLiteral("es");
    PatientPostureMode postureMode = PatientPostureMode::supine;
    HistoryWindow historyWindow = HistoryWindow::fiveMinutes;
    bool autoReconnect = true;
    int supineRepositionMinutes = defaultSupineRepositionMinutes;
    int seatedRepositionMinutes = defaultSeatedRepositionMinutes;
    bool alertSound = true;
    ThemeChoice theme = ThemeChoice::light;
    // QWidget::saveGeometry(); empty: the window's own first size.
    QByteArray windowGeometry;

    // A repositioning interval brought into 15..240 minutes, on the nearest 15-minute step.
    static int clampRepositionMinutes(int minutes);

    friend bool operator==(const AppSettings &, const AppSettings &) = default;
};
