#include "services/ward/ward_messages.h"

#include "core/utils/care_texts.h"
#include "models/mat_reading.h"
#include "services/recording/care_event_record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <chrono>
#include <iterator>

namespace {

QJsonValue optionalTime(const std::optional<Timestamp> &time)
{
    return time ? QJsonValue(wardTime(*time)) : QJsonValue(QJsonValue::Null);
}

QJsonValue lastTurnObject(const CareStatus &care)
{
    if (!care.lastTurn)
        return QJsonValue(QJsonValue::Null);
    const LastTurn &turn = *care.lastTurn;
    QJsonObject object;
    object[QStringLiteral("at")] = wardTime(turn.time);
    object[QStringLiteral("how")] = turn.source == LastTurn::Source::detected
                                        ? QStringLiteral("detected")
                                        : QStringLiteral("logged");
    switch (turn.confirmation) {
    case LastTurn::Confirmation::pending:
        object[QStringLiteral("confirmed")] = QJsonValue(QJsonValue::Null);
        break;
    case LastTurn::Confirmation::confirmed:
        object[QStringLiteral("confirmed")] = true;
        break;
    case LastTurn::Confirmation::notConfirmed:
        object[QStringLiteral("confirmed")] = false;
        break;
    }
    object[QStringLiteral("zone")]
        = turn.zone ? QJsonValue(careZoneKey(*turn.zone, care.mode)) : QJsonValue(QJsonValue::Null);
    return object;
}

QJsonObject careObject(const WardBedState &state, bool withDueTime)
{
    const CareStatus &care = state.care;
    QJsonObject object;
    object[QStringLiteral("state")] = wardCareStateName(care.state);
    object[QStringLiteral("verified")] = !care.unverified;
    if (withDueTime)
        object[QStringLiteral("dueAt")] = optionalTime(state.dueAt);
    object[QStringLiteral("intervalMinutes")] = qint64(care.interval.count());
    object[QStringLiteral("lastTurn")] = lastTurnObject(care);
    QJsonObject alert;
    alert[QStringLiteral("level")] = isAlertState(care.state)
                                         ? QJsonValue(wardCareStateName(care.state))
                                         : QJsonValue(QJsonValue::Null);
    alert[QStringLiteral("acknowledged")] = isAlertState(care.state) && care.acknowledged;
    object[QStringLiteral("alert")] = alert;
    return object;
}

QJsonObject stateObject(const WardBedState &state, bool withTimes)
{
    QJsonObject object;
    object[QStringLiteral("schema")] = wardSchemaVersion;
    object[QStringLiteral("bed")] = state.bed;
    object[QStringLiteral("label")] = state.label;
    if (withTimes)
        object[QStringLiteral("time")] = wardTime(state.time);
    object[QStringLiteral("link")] = wardLinkName(state.link);
    object[QStringLiteral("dataCurrent")] = state.dataCurrent;
    if (withTimes)
        object[QStringLiteral("lastReading")] = optionalTime(state.lastReading);
    object[QStringLiteral("posture")] = wardPostureName(state.posture);
    object[QStringLiteral("risk")]
        = state.risk ? QJsonValue(wardRiskName(*state.risk)) : QJsonValue(QJsonValue::Null);
    object[QStringLiteral("action")]
        = state.action ? QJsonValue(*state.action) : QJsonValue(QJsonValue::Null);
    object[QStringLiteral("simulated")] = state.simulated;
    object[QStringLiteral("replaying")] = state.replaying;
    object[QStringLiteral("care")] = careObject(state, withTimes);
    return object;
}

} // namespace

QString wardTime(Timestamp time)
{
    const qint64 ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // An explicit offset (never "Z" nor a zone name): every reader of ISO 8601 understands it.
    const QDateTime withOffset = local.toTimeZone(QTimeZone(local.offsetFromUtc()));
    return withOffset.toString(Qt::ISODateWithMs);
}

QString wardLinkName(Esp32ConnectionStatus status)
{
    switch (status) {
    case Esp32ConnectionStatus::connecting:
        return QStringLiteral("connecting");
    case Esp32ConnectionStatus::connected:
        return QStringLiteral("connected");
    case Esp32ConnectionStatus::disconnected:
        return QStringLiteral("disconnected");
    case Esp32ConnectionStatus::error:
        return QStringLiteral("error");
    }
    return {};
}

QString wardRiskName(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low:
        return QStringLiteral("low");
    case RiskLevel::medium:
        return QStringLiteral("medium");
    case RiskLevel::high:
        return QStringLiteral("high");
    }
    return {};
}

QString wardPostureName(PatientPostureMode mode)
{
    return mode == PatientPostureMode::seated ? QStringLiteral("seated") : QStringLiteral("supine");
}

QString wardCareStateName(CareState state)
{
    return careStateName(state);
}

std::optional<Timestamp> wardDueTime(const CareStatus &care, Timestamp now,
                                     std::optional<Timestamp> previous)
{
    if (care.state == CareState::paused)
        return std::nullopt;
    const Timestamp due = std::chrono::floor<std::chrono::seconds>(now + care.remaining);
    if (previous && std::chrono::abs(due - *previous) <= std::chrono::seconds(1))
        return previous;
    return due;
}

QJsonObject wardStateObject(const WardBedState &state)
{
    return stateObject(state, true);
}

QJsonObject wardStateSignature(const WardBedState &state)
{
    QJsonObject signature = stateObject(state, false);
    QJsonObject care = signature[QStringLiteral("care")].toObject();
    care[QStringLiteral("dueAt")] = optionalTime(state.dueAt);
    signature[QStringLiteral("care")] = care;
    return signature;
}

QByteArray wardMapPayload(const MatReading &reading)
{
    QJsonArray pressures;
    for (const int value : reading.pressures())
        pressures.append(value);
    QJsonArray temperatures;
    for (const double value : reading.temperatures())
        temperatures.append(value);
    QJsonArray valid;
    for (const bool value : reading.ntcValid())
        valid.append(value);
    QJsonObject object;
    object[QStringLiteral("time")] = wardTime(reading.timestamp());
    object[QStringLiteral("pressures")] = pressures;
    object[QStringLiteral("temperatures")] = temperatures;
    object[QStringLiteral("ntcValid")] = valid;
    object[QStringLiteral("simulated")] = reading.isSimulated();
    return compactJson(object);
}

QByteArray wardEventPayload(quint64 sequence, Timestamp time, const QString &kind,
                            const QString &details, const QString &bed)
{
    QJsonObject object;
    object[QStringLiteral("schema")] = wardSchemaVersion;
    object[QStringLiteral("bed")] = bed;
    object[QStringLiteral("seq")] = qint64(sequence);
    object[QStringLiteral("time")] = wardTime(time);
    object[QStringLiteral("kind")] = kind;
    object[QStringLiteral("details")] = details;
    return compactJson(object);
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
