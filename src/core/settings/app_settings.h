#pragma once

#include "core/enums.h"

#include <QByteArray>
#include <QString>

enum class ThemeChoice { light, dark, followTimeOfDay };

// Where this bedside publishes to its ward, as stored: text as the user typed it, checked when
// the ward starts. Secrets are never stored, only the paths of the files that hold them.
struct WardSettings
{
    // "mqtts://HOST:PORT"; empty: no ward.
    QString url;
    QString wardId;
    QString bedId;
    QString bedLabel;
    QString caFile;
    QString certFile;
    QString keyFile;
    QString user;
    QString passwordFile;

    friend bool operator==(const WardSettings &, const WardSettings &) = default;
};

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
    // The temperature difference between paired sensors that flags an asymmetry, in tenths of a
    // degree Celsius (whole tenths, so that a stored value compares exactly). Decision support.
    static constexpr int minimumAsymmetryTenths = 5;
    static constexpr int maximumAsymmetryTenths = 30;
    static constexpr int defaultAsymmetryTenths = 10;
    // How long finished recordings are kept, in days.
    static constexpr int minimumRetentionDays = 1;
    static constexpr int maximumRetentionDays = 365;
    static constexpr int defaultRetentionDays = 30;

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
    double asymmetryThresholdC = defaultAsymmetryTenths / 10.0;
    int recordingRetentionDays = defaultRetentionDays;
    WardSettings ward;
    // The shift report's header: the bed and the patient it is about. Empty: the report leaves a
    // line to write on. At most maxLabelLength characters, no control characters.
    static constexpr int maxLabelLength = 64;
    QString bedLabel;
    QString patientLabel;
    // QWidget::saveGeometry(); empty: the window's own first size.
    QByteArray windowGeometry;

    // A repositioning interval brought into 15..240 minutes, on the nearest 15-minute step.
    static int clampRepositionMinutes(int minutes);
    // An asymmetry threshold brought into 0.5..3.0 C, on the nearest 0.1 C step; a value that is
    // not a number gives the default.
    static double clampAsymmetryThreshold(double celsius);
    // A retention brought into 1..365 days.
    static int clampRetentionDays(int days);

    friend bool operator==(const AppSettings &, const AppSettings &) = default;
};
