#pragma once

#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>

// Reads and writes AppSettings in one INI file (in the data folder, so that each data folder is
// one self-contained profile). Loading never fails: a damaged file is set aside and ignored, and
// each value that is missing, unreadable or out of range falls back to its default or is brought
// into range; every such case is reported as a warning.
class SettingsStore final
{
public:
    static constexpr int formatVersion = 1;

    struct Loaded
    {
        AppSettings settings;
        QStringList warnings;
    };

    explicit SettingsStore(QString filePath);
    // The settings file of a data folder.
    static QString filePathIn(const QString &dataFolder);

    QString filePath() const { return m_filePath; }

    Loaded load() const;
    // Writes every field; the file is readable by its owner only. False when it could not be
    // written.
    bool save(const AppSettings &settings) const;
    // Removes the stored file (--reset-settings). False when a file is left behind.
    bool reset() const;

private:
    QString m_filePath;
};

// The settings file's keys, for the documentation and other units reading the same file.
namespace SettingsKeys {
inline constexpr char version[] = "version";
inline constexpr char socketUrl[] = "device/url";
inline constexpr char autoReconnect[] = "device/autoReconnect";
inline constexpr char language[] = "display/language";
inline constexpr char postureMode[] = "display/posture";
inline constexpr char historyWindow[] = "display/historyWindowMinutes";
inline constexpr char theme[] = "display/theme";
inline constexpr char supineRepositionMinutes[] = "care/supineIntervalMinutes";
inline constexpr char seatedRepositionMinutes[] = "care/seatedIntervalMinutes";
inline constexpr char alertSound[] = "care/alertSound";
inline constexpr char windowGeometry[] = "window/geometry";
inline constexpr char asymmetryThreshold[] = "load/asymmetryThresholdC";
inline constexpr char recordingRetentionDays[] = "recording/retentionDays";
inline constexpr char wardUrl[] = "ward/url";
inline constexpr char wardId[] = "ward/wardId";
inline constexpr char wardBedId[] = "ward/bedId";
inline constexpr char wardBedLabel[] = "ward/bedLabel";
inline constexpr char wardCaFile[] = "ward/caFile";
inline constexpr char wardCertFile[] = "ward/certFile";
inline constexpr char wardKeyFile[] = "ward/keyFile";
inline constexpr char wardUser[] = "ward/user";
inline constexpr char wardPasswordFile[] = "ward/passwordFile";
inline constexpr char reportBedLabel[] = "report/bedLabel";
inline constexpr char reportPatientLabel[] = "report/patientLabel";
} // namespace SettingsKeys
