#include "services/recording/care_event_record.h"

#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "models/body_position.h"
#include "services/recording/recorded_care.h"

#include <QDateTime>
#include <QStringList>

#include <iterator>

using namespace std::chrono;

namespace {

constexpr CareState allStates[] = {CareState::onSchedule, CareState::dueSoon, CareState::overdue,
                                   CareState::severelyOverdue, CareState::paused};

// The recorded name of a state is its catalog key without the "care_state_" prefix.
std::optional<CareState> stateNamedImpl(QStringView name)
{
    for (CareState state : allStates)
        if (careStateKey(state).mid(qsizetype(std::size("care_state_") - 1)) == name)
            return state;
    return std::nullopt;
}

std::optional<CareZone> zoneNamed(QStringView key)
{
    for (PatientPostureMode mode : {PatientPostureMode::seated, PatientPostureMode::supine})
        for (int z = 0; z < careZoneCount; ++z)
            if (careZoneKey(CareZone(z), mode) == key)
                return CareZone(z);
    return std::nullopt;
}

// The parts of a care event's details ("a -> b; zone=...; simulated").
struct CareDetails
{
    QStringList parts;
    std::optional<CareZone> zone;
    bool simulated = false;
    std::optional<Timestamp> countdownFrom;
    seconds relief{0};
    std::optional<BodyPosition> from;
    std::optional<BodyPosition> to;
};

CareDetails careDetails(const QString &details)
{
    CareDetails parsed;
    parsed.parts = details.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    for (const QString &part : parsed.parts) {
        if (part.startsWith(QLatin1String("zone=")))
            parsed.zone = zoneNamed(QStringView(part).mid(5));
        else if (part == QLatin1String("simulated"))
            parsed.simulated = true;
        else if (part.startsWith(QLatin1String("from=")))
            parsed.from = bodyPositionNamed(QStringView(part).mid(5));
        else if (part.startsWith(QLatin1String("to=")))
            parsed.to = bodyPositionNamed(QStringView(part).mid(3));
        else if (part.startsWith(QLatin1String("countdown_from="))) {
            const QDateTime at = QDateTime::fromString(part.mid(15), Qt::ISODateWithMs);
            if (at.isValid())
                parsed.countdownFrom = Timestamp(milliseconds(at.toMSecsSinceEpoch()));
        } else if (part.startsWith(QLatin1String("relief_s="))) {
            bool ok = false;
            const int value = part.mid(9).toInt(&ok);
            if (ok && value >= 0)
                parsed.relief = seconds(value);
        }
    }
    return parsed;
}

} // namespace

std::optional<CareState> careStateNamed(QStringView name)
{
    return stateNamedImpl(name);
}

// Its catalog key without the "care_state_" prefix: the names recordings already hold.
QString careStateName(CareState state)
{
    return careStateKey(state).mid(qsizetype(std::size("care_state_") - 1));
}

RecordedCareEvent recordedCarePlan(PatientPostureMode mode, const RepositionSettings &settings)
{
    return RecordedCareEvent{QStringLiteral("care_plan"),
                             carePlanDetails(mode, settings.interval(PatientPostureMode::supine),
                                             settings.interval(PatientPostureMode::seated))};
}

// Only turns start with "reposition", so a report counting those counts turns.
std::optional<RecordedCareEvent> recordedCareEvent(const CareEvent &event)
{
    QStringList details;
    if (event.zone)
        details << QStringLiteral("zone=") + careZoneKey(*event.zone, event.mode);
    if (event.reference)
        details << QStringLiteral("logged_at=") + formatTime(*event.reference);
    if (event.fromPosition)
        details << QStringLiteral("from=") + bodyPositionName(*event.fromPosition);
    if (event.toPosition)
        details << QStringLiteral("to=") + bodyPositionName(*event.toPosition);
    if (event.countdownFrom)
        details << QStringLiteral("countdown_from=")
                       + QDateTime::fromMSecsSinceEpoch(
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 event.countdownFrom->time_since_epoch())
                                 .count(),
                             Qt::UTC)
                             .toString(Qt::ISODateWithMs);
    if (event.simulated)
        details << QStringLiteral("simulated");
    QString kind;
    switch (event.kind) {
    case CareEvent::Kind::repositioningDetected:
        kind = QStringLiteral("reposition_detected");
        if (!event.zone)
            details.prepend(QStringLiteral("mat_empty"));
        break;
    case CareEvent::Kind::repositioningLogged:
        kind = QStringLiteral("reposition_logged");
        break;
    case CareEvent::Kind::loggedConfirmed:
        kind = QStringLiteral("care_log_confirmed");
        break;
    case CareEvent::Kind::loggedNotConfirmed:
        kind = QStringLiteral("care_log_not_confirmed");
        break;
    case CareEvent::Kind::stateChanged:
        kind = QStringLiteral("care_state");
        details.prepend(careStateName(event.previousState) + QStringLiteral(" -> ")
                        + careStateName(event.state));
        break;
    case CareEvent::Kind::alertAcknowledged:
        kind = QStringLiteral("care_alert_acknowledged");
        details.prepend(careStateName(event.state));
        break;
    case CareEvent::Kind::loggedCarerConfirmed:
        kind = QStringLiteral("care_log_carer_confirmed");
        break;
    case CareEvent::Kind::loggedUndone:
        kind = QStringLiteral("care_log_undone");
        break;
    case CareEvent::Kind::alertReminder:
        kind = QStringLiteral("care_alert_reminder");
        details.prepend(careStateName(event.state));
        break;
    case CareEvent::Kind::checkMat:
        kind = QStringLiteral("care_check_mat");
        break;
    case CareEvent::Kind::shortRelief:
        kind = QStringLiteral("care_short_relief");
        details << QStringLiteral("relief_s=") + QString::number(event.relief.count());
        break;
    case CareEvent::Kind::intervalChanged:
        // A care plan change is part of the record, whoever made it and from where.
        kind = QStringLiteral("care_interval");
        details.prepend(QStringLiteral("%1 %2 -> %3 min")
                            .arg(event.mode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                                          : QStringLiteral("supine"))
                            .arg(event.previousInterval.count())
                            .arg(event.interval.count()));
        break;
    case CareEvent::Kind::skinCheck:
        // Kept until cleared: the record says both, so a report can tell what stood when.
        kind = QStringLiteral("care_skin_check");
        details.prepend(QStringLiteral("site=") + skinSiteName(event.site.value_or(SkinSite::sacrum)));
        details.insert(1, event.reddened ? QStringLiteral("reddened") : QStringLiteral("cleared"));
        break;
    case CareEvent::Kind::stationAcknowledged:
        kind = QStringLiteral("care_station_acknowledged");
        details.prepend(careStateName(event.state) + QStringLiteral("; station=") + event.note);
        break;
    case CareEvent::Kind::postureModeChanged:
    case CareEvent::Kind::dataLost:
    case CareEvent::Kind::dataBack:
    case CareEvent::Kind::note: // the recorder stores notes itself
        return std::nullopt;
    }
    return RecordedCareEvent{kind, details.join(QStringLiteral("; "))};
}

bool isCareRecordKind(const QString &kind)
{
    static const QStringList kinds{
        QStringLiteral("reposition_detected"),      QStringLiteral("reposition_logged"),
        QStringLiteral("care_log_confirmed"),       QStringLiteral("care_log_not_confirmed"),
        QStringLiteral("care_log_carer_confirmed"), QStringLiteral("care_log_undone"),
        QStringLiteral("care_short_relief"),        QStringLiteral("care_check_mat"),
        QStringLiteral("care_alert_reminder"),      QStringLiteral("care_state"),
        QStringLiteral("care_alert_acknowledged"),  QStringLiteral("care_station_acknowledged"),
        QStringLiteral("care_skin_check"),          QStringLiteral("care_interval")};
    return kinds.contains(kind);
}

std::optional<CareEvent> careEventFromRecord(const QString &kind, const QString &detailText,
                                             Timestamp time, PatientPostureMode mode,
                                             std::optional<Timestamp> lastLogged)
{
    CareEvent event;
    event.time = time;
    event.mode = mode;
    const CareDetails details = careDetails(detailText);
    event.simulated = details.simulated;
    event.zone = details.zone;
    event.countdownFrom = details.countdownFrom;
    event.relief = details.relief;
    event.fromPosition = details.from;
    event.toPosition = details.to;
    if (kind == QLatin1String("reposition_detected")) {
        event.kind = CareEvent::Kind::repositioningDetected;
    } else if (kind == QLatin1String("reposition_logged")) {
        event.kind = CareEvent::Kind::repositioningLogged;
    } else if (kind == QLatin1String("care_log_confirmed")
               || kind == QLatin1String("care_log_not_confirmed")) {
        event.kind = kind == QLatin1String("care_log_confirmed") ? CareEvent::Kind::loggedConfirmed
                                                                 : CareEvent::Kind::loggedNotConfirmed;
        event.reference = lastLogged;
    } else if (kind == QLatin1String("care_log_carer_confirmed")
               || kind == QLatin1String("care_log_undone")) {
        event.kind = kind == QLatin1String("care_log_undone") ? CareEvent::Kind::loggedUndone
                                                              : CareEvent::Kind::loggedCarerConfirmed;
        event.reference = lastLogged;
    } else if (kind == QLatin1String("care_short_relief")) {
        if (!event.zone)
            return std::nullopt;
        event.kind = CareEvent::Kind::shortRelief;
    } else if (kind == QLatin1String("care_check_mat")) {
        event.kind = CareEvent::Kind::checkMat;
    } else if (kind == QLatin1String("care_alert_reminder")
               || kind == QLatin1String("care_alert_acknowledged")) {
        const std::optional<CareState> state = careStateNamed(details.parts.value(0));
        if (!state)
            return std::nullopt;
        event.kind = kind == QLatin1String("care_alert_reminder")
                         ? CareEvent::Kind::alertReminder
                         : CareEvent::Kind::alertAcknowledged;
        event.state = *state;
    } else if (kind == QLatin1String("care_station_acknowledged")) {
        // "overdue; station=station1"
        const std::optional<CareState> state = careStateNamed(details.parts.value(0));
        const QString station = details.parts.value(1);
        if (!state || !station.startsWith(QLatin1String("station=")))
            return std::nullopt;
        event.kind = CareEvent::Kind::stationAcknowledged;
        event.state = *state;
        event.note = station.mid(8);
    } else if (kind == QLatin1String("care_skin_check")) {
        // "site=sacrum; reddened" or "site=sacrum; cleared"
        const QMap<QString, QString> parts = recordedDetailParts(detailText);
        event.site = skinSiteNamed(parts.value(QStringLiteral("site")));
        if (!event.site)
            return std::nullopt;
        event.kind = CareEvent::Kind::skinCheck;
        event.reddened = !parts.contains(QStringLiteral("cleared"));
    } else if (kind == QLatin1String("care_interval")) {
        // "<mode> <old> -> <new> min": the care log shows the change as it was made.
        const QStringList words = detailText.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 4
            || (words[0] != QLatin1String("supine") && words[0] != QLatin1String("seated")))
            return std::nullopt;
        event.kind = CareEvent::Kind::intervalChanged;
        event.mode = words[0] == QLatin1String("seated") ? PatientPostureMode::seated
                                                          : PatientPostureMode::supine;
        event.previousInterval = minutes(words[1].toInt());
        event.interval = minutes(words[3].toInt());
    } else if (kind == QLatin1String("care_state")) {
        const QString change = details.parts.value(0);
        const std::optional<CareState> from
            = careStateNamed(change.section(QStringLiteral(" -> "), 0, 0));
        const std::optional<CareState> to
            = careStateNamed(change.section(QStringLiteral(" -> "), 1, 1));
        if (!from || !to)
            return std::nullopt;
        event.kind = CareEvent::Kind::stateChanged;
        event.previousState = *from;
        event.state = *to;
    } else {
        return std::nullopt;
    }
    return event;
}
