/*
 * Translates between the enums of the care model and the fixed words stored in recordings, and
 * splits or joins the details text. Each writer has a reader that searches the same names, so a
 * word has one spelling in both directions. Readers return nothing for an unknown word, which
 * leaves the caller to skip it. The name tables are indexed by enum value, so their order must
 * follow the enums.
 */
#include "services/recording/recorded_event_kinds.h"

#include <array>

namespace {

using namespace Qt::Literals::StringLiterals;

// In the order of RecordedEventKind. On disk: never change a name here.
constexpr std::array<QLatin1StringView, recordedEventKindCount> eventNames = {
    "posture_changed"_L1,
    "connection_lost"_L1,
    "connection_back"_L1,
    "discarded_data"_L1,
    "language_changed"_L1,
    "note"_L1,
    "care_plan"_L1,
    "reposition_detected"_L1,
    "reposition_logged"_L1,
    "care_log_confirmed"_L1,
    "care_log_not_confirmed"_L1,
    "care_log_carer_confirmed"_L1,
    "care_log_undone"_L1,
    "care_short_relief"_L1,
    "care_check_mat"_L1,
    "care_alert_reminder"_L1,
    "care_state"_L1,
    "care_alert_acknowledged"_L1,
    "care_station_acknowledged"_L1,
    "care_skin_check"_L1,
    "care_interval"_L1,
};

// careStateNamed searches this list, so a state left out of it could be written but not read back.
constexpr std::array<CareState, 5> allStates = {CareState::onSchedule, CareState::dueSoon,
                                                CareState::overdue, CareState::severelyOverdue,
                                                CareState::paused};

// By zone, supine then seated.
constexpr std::array<std::array<QLatin1StringView, 2>, careZoneCount> zoneNames = {{
    {"zone_sacrum"_L1, "zone_sacrum_coccyx"_L1},
    {"zone_left_pelvis"_L1, "zone_left_ischium"_L1},
    {"zone_right_pelvis"_L1, "zone_right_ischium"_L1},
    {"zone_left_posterior_thigh"_L1, "zone_left_thigh"_L1},
    {"zone_right_posterior_thigh"_L1, "zone_right_thigh"_L1},
}};

} // namespace

// The kind is used as an index without a range check, so it must be a real enumerator.
QLatin1StringView recordedEventName(RecordedEventKind kind)
{
    return eventNames[std::size_t(kind)];
}

// Names must match exactly, case included.
std::optional<RecordedEventKind> recordedEventKindNamed(QStringView name)
{
    for (int i = 0; i < recordedEventKindCount; ++i)
        if (name == eventNames[std::size_t(i)])
            return RecordedEventKind(i);
    return std::nullopt;
}

bool isRecordedEvent(QStringView name, RecordedEventKind kind)
{
    return name == recordedEventName(kind);
}

// Rests on enum order alone: a kind added after carePlan becomes a care model event without any
// change here, and carePlan itself is not one.
bool isCareModelEvent(RecordedEventKind kind)
{
    return kind > RecordedEventKind::carePlan;
}

bool isTurnEvent(RecordedEventKind kind)
{
    switch (kind) {
    case RecordedEventKind::repositionDetected:
    case RecordedEventKind::repositionLogged:
    case RecordedEventKind::careLogConfirmed:
    case RecordedEventKind::careLogNotConfirmed:
    case RecordedEventKind::careLogCarerConfirmed:
    case RecordedEventKind::careLogUndone:
        return true;
    // A new kind is no turn until it is listed above.
    default:
        return false;
    }
}

QLatin1StringView careStateName(CareState state)
{
    switch (state) {
    case CareState::onSchedule:
        return "on_schedule"_L1;
    case CareState::dueSoon:
        return "due_soon"_L1;
    case CareState::overdue:
        return "overdue"_L1;
    case CareState::severelyOverdue:
        return "severely_overdue"_L1;
    case CareState::paused:
        return "paused"_L1;
    }
    // Reached only by a value outside the enum, as the switch names each state.
    return "on_schedule"_L1;
}

std::optional<CareState> careStateNamed(QStringView name)
{
    for (const CareState state : allStates)
        if (name == careStateName(state))
            return state;
    return std::nullopt;
}

QLatin1StringView careZoneName(CareZone zone, PatientPostureMode mode)
{
    return zoneNames[std::size_t(zone)][mode == PatientPostureMode::seated ? 1 : 0];
}

// The name gives both zone and mode: "zone_left_ischium" is found in the second row, seated
// column. No name occurs twice in the table, so the first match is the only one.
std::optional<std::pair<CareZone, PatientPostureMode>> careZoneNamed(QStringView name)
{
    for (int zone = 0; zone < careZoneCount; ++zone)
        for (const PatientPostureMode mode : {PatientPostureMode::supine, PatientPostureMode::seated})
            if (name == careZoneName(CareZone(zone), mode))
                return std::pair{CareZone(zone), mode};
    return std::nullopt;
}

QLatin1StringView postureModeName(PatientPostureMode mode)
{
    return mode == PatientPostureMode::seated ? "seated"_L1 : "supine"_L1;
}

std::optional<PatientPostureMode> postureModeNamed(QStringView name)
{
    if (name == "seated"_L1)
        return PatientPostureMode::seated;
    if (name == "supine"_L1)
        return PatientPostureMode::supine;
    // Unlike postureModeName, which writes anything but seated as supine, reading does not fall
    // back to a mode.
    return std::nullopt;
}

// A part must not contain "; " itself, or recordedDetailList would split it in two.
QString joinRecordedDetails(const QStringList &parts)
{
    return parts.join(recordedDetailSeparator);
}

QStringList recordedDetailList(const QString &details)
{
    return details.split(recordedDetailSeparator, Qt::SkipEmptyParts);
}

// "mode=seated; simulated" gives mode with the value "seated" and simulated with an empty one. If
// a key occurs twice, the later part replaces the earlier.
QMap<QString, QString> recordedDetailParts(const QString &details)
{
    QMap<QString, QString> parts;
    for (const QString &part : recordedDetailList(details)) {
        // Only the first equals sign divides, so a value may hold further ones: "a=b=c" gives key
        // "a" and value "b=c".
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            parts.insert(part.trimmed(), QString());
        else
            parts.insert(part.left(equals).trimmed(), part.mid(equals + 1).trimmed());
    }
    return parts;
}
