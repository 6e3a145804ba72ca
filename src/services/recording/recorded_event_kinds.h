#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"

#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// The names a recording holds on disk and the ward link sends on the wire: the kind of every
// recorded event and the words its details are written with. They are written out here
// literally, never made from display texts or catalog keys, so that renaming a text cannot change
// what is recorded nor stop an old recording from being read. Never rename one; a new kind or
// word gets a new name, and a reader keeps every name it ever wrote.

enum class RecordedEventKind {
    // From the device link and the settings.
    postureChanged,
    connectionLost,
    connectionBack,
    discardedData,
    languageChanged,
    note,
    // From the care model.
    carePlan,
    repositionDetected,
    repositionLogged,
    careLogConfirmed,
    careLogNotConfirmed,
    careLogCarerConfirmed,
    careLogUndone,
    careShortRelief,
    careCheckMat,
    careAlertReminder,
    careState,
    careAlertAcknowledged,
    careStationAcknowledged,
    careSkinCheck,
    careInterval,
};
inline constexpr int recordedEventKindCount = int(RecordedEventKind::careInterval) + 1;

// The on-disk name of a kind ("posture_changed", "reposition_detected", ...).
QLatin1StringView recordedEventName(RecordedEventKind kind);
// The kind a stored name stands for; none for a name this version does not know (a later
// version's kind, kept and shown as "other").
std::optional<RecordedEventKind> recordedEventKindNamed(QStringView name);
// Whether a stored name is that of `kind`.
bool isRecordedEvent(QStringView name, RecordedEventKind kind);

// The care model's events about turns, states and intervals (all its kinds but the plan): a
// replay feeds them back to it and the ward's station reads them as care events. The enum keeps
// them after `carePlan`.
bool isCareModelEvent(RecordedEventKind kind);
// The kinds a log row counts as turns: detected and logged turns and what became of a log.
bool isTurnEvent(RecordedEventKind kind);

// ---- The words of the details ----

// A countdown state ("on_schedule", "due_soon", "overdue", "severely_overdue", "paused").
QLatin1StringView careStateName(CareState state);
std::optional<CareState> careStateNamed(QStringView name);

// A care zone in a posture mode ("zone_sacrum", "zone_left_ischium", ...); each name belongs to
// one mode.
QLatin1StringView careZoneName(CareZone zone, PatientPostureMode mode);
std::optional<std::pair<CareZone, PatientPostureMode>> careZoneNamed(QStringView name);

// A posture mode ("seated", "supine").
QLatin1StringView postureModeName(PatientPostureMode mode);
std::optional<PatientPostureMode> postureModeNamed(QStringView name);

// Details are `; `-separated parts, each a bare word ("simulated") or `key=value`.
inline constexpr QLatin1StringView recordedDetailSeparator{"; "};
QString joinRecordedDetails(const QStringList &parts);
// The parts in their order, empty ones left out.
QStringList recordedDetailList(const QString &details);
// The parts by key; bare words under their own name with an empty value.
QMap<QString, QString> recordedDetailParts(const QString &details);
