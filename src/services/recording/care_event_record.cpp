#include "services/recording/care_event_record.h"

#include "core/utils/care_texts.h"
#include "core/utils/formatters.h"

#include <QStringList>

#include <iterator>

// Its catalog key without the "care_state_" prefix: the names recordings already hold.
QString careStateName(CareState state)
{
    return careStateKey(state).mid(qsizetype(std::size("care_state_") - 1));
}

// Only turns start with "reposition", so a report counting those counts turns.
std::optional<RecordedCareEvent> recordedCareEvent(const CareEvent &event)
{
    QStringList details;
    if (event.zone)
        details << QStringLiteral("zone=") + careZoneKey(*event.zone, event.mode);
    if (event.reference)
        details << QStringLiteral("logged_at=") + formatTime(*event.reference);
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
    case CareEvent::Kind::postureModeChanged:
    case CareEvent::Kind::dataLost:
    case CareEvent::Kind::dataBack:
        return std::nullopt;
    }
    return RecordedCareEvent{kind, details.join(QStringLiteral("; "))};
}
