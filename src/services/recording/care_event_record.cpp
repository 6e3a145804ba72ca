#include "services/recording/care_event_record.h"

#include "core/utils/care_texts.h"
#include "core/utils/formatters.h"
#include "models/body_position.h"
#include "services/recording/recorded_care.h"

#include <QDateTime>
#include <QStringList>

#include <iterator>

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
    case CareEvent::Kind::postureModeChanged:
    case CareEvent::Kind::dataLost:
    case CareEvent::Kind::dataBack:
    case CareEvent::Kind::note: // the recorder stores notes itself
        return std::nullopt;
    }
    return RecordedCareEvent{kind, details.join(QStringLiteral("; "))};
}
