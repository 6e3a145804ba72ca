#pragma once

#include "core/settings/app_settings.h"

#include <QString>

// What the settings window edits: the choices that change how the dashboard looks and behaves.
struct SettingsChoices
{
    ThemeChoice theme = ThemeChoice::light;
    bool autoReconnect = true;
    bool alertSound = true;
    int supineRepositionMinutes = AppSettings::defaultSupineRepositionMinutes;
    int seatedRepositionMinutes = AppSettings::defaultSeatedRepositionMinutes;
    double asymmetryThresholdC = AppSettings::defaultAsymmetryTenths / 10.0;
    int recordingRetentionDays = AppSettings::defaultRetentionDays;
    // Read by the ward at the next start; only a checked configuration is announced.
    WardSettings ward;
    // The shift report's header (trimmed, at most AppSettings::maxLabelLength characters).
    QString reportBedLabel;
    QString reportPatientLabel;

    friend bool operator==(const SettingsChoices &, const SettingsChoices &) = default;
};
