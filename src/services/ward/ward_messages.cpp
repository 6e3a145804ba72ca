/*
 * Turns a bed's state, a mat reading or a care event into the JSON published to the ward, and
 * supplies the names and times used in it. The state message is built in layers, stateObject
 * calling careObject and that lastTurnObject, while wardStateSignature copies the state's fields
 * without building JSON. Events go through QJsonObject and compactJson, but the map is written
 * straight into a fixed buffer by MapWriter. Every time in these messages comes from wardTime, so
 * they share one format.
 */
#include "services/ward/ward_messages.h"

#include "models/care_texts.h"
#include "models/mat_reading.h"
#include "services/recording/care_event_record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string_view>

namespace {

// An absent time is written as an explicit null, so the key is still present in the message.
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
    // The key has three values: null while the answer is open, true once confirmed and false
    // otherwise. A turn vouched for by the carer also says false, and only the extra
    // carerConfirmed key tells it from a plain refusal.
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
    case LastTurn::Confirmation::carerConfirmed:
        // The mat never confirmed it; the carer stated that the mat cannot see this turn.
        object[QStringLiteral("confirmed")] = false;
        object[QStringLiteral("carerConfirmed")] = true;
        break;
    }
    // The zone's key depends on the care mode as well as on the zone, which is why the whole care
    // status is passed in.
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
    // Outside an alert state the level is null and acknowledged is false, even if the care status
    // still has its acknowledged flag set.
    alert[QStringLiteral("level")] = isAlertState(care.state)
                                         ? QJsonValue(wardCareStateName(care.state))
                                         : QJsonValue(QJsonValue::Null);
    alert[QStringLiteral("acknowledged")] = isAlertState(care.state) && care.acknowledged;
    object[QStringLiteral("alert")] = alert;
    return object;
}

// Without times the object lacks time, lastReading and the care part's dueAt, the fields that hold
// clock times of the state itself; the last turn keeps its own.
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
    // Unlike risk or action, which become null, an empty stream leaves its key out altogether.
    if (!state.eventStream.isEmpty())
        object[QStringLiteral("eventStream")] = state.eventStream;
    return object;
}

} // namespace

// Gives local time with its offset from UTC, in the form wardParseTime reads by hand. The result
// is an empty string if the system cannot convert the time.
QString wardTime(Timestamp time)
{
    // localtime_r and a fixed format: QDateTime's time-zone conversion costs several times the
    // decoding of a frame, and the state and the map carry several times a second.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    // Rounding down, not towards zero, keeps seconds and milliseconds in step before 1970: one
    // millisecond before the epoch is second -1 and, by the remainder below, millisecond 999.
    const std::time_t seconds
        = std::time_t(std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count());
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    // The sign is split off so that it is printed once: -12600 seconds is -210 minutes, written as
    // '-', 210 / 60 = 03 and 210 % 60 = 30.
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    const int length
        = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, int(((ms % 1000) + 1000) % 1000),
                        offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return QString::fromLatin1(text, length);
}

// The switch has no default, so a compiler that checks enumerations can point out a new status
// without a name. A value outside the enumeration gives an empty string.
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
    return postureModeName(mode);
}

QString wardCareStateName(CareState state)
{
    return careStateName(state);
}

// The due time is worked out afresh from now plus the time remaining, so it can wobble by a second
// between calls. The previous value is kept while the new one is within a second of it: after
// 10:00:05, both :04 and :06 still give :05, but :07 replaces it. Callers should pass back the
// last result, so that a slow drift is measured from there and not lost step by step. A pause
// gives no due time at all.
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

// Holds the state's content but not time or lastReading, so two states that differ only in those
// have equal fields here.
WardStateSignature wardStateSignature(const WardBedState &state)
{
    const CareStatus &care = state.care;
    WardStateSignature signature;
    signature.bed = state.bed;
    signature.label = state.label;
    signature.link = state.link;
    signature.dataCurrent = state.dataCurrent;
    signature.posture = state.posture;
    signature.risk = state.risk;
    signature.action = state.action;
    signature.simulated = state.simulated;
    signature.replaying = state.replaying;
    signature.careState = care.state;
    // The last turn's zone is published under the care mode's name.
    signature.careMode = care.mode;
    signature.verified = !care.unverified;
    signature.dueAt = state.dueAt;
    signature.interval = care.interval;
    signature.lastTurn = care.lastTurn;
    // The same rule as in careObject; if the two differed, the signature could change while the
    // message stayed the same, or the reverse.
    signature.acknowledged = isAlertState(care.state) && care.acknowledged;
    return signature;
}

namespace {

// A map message is at most about 700 bytes: written into one stack buffer, copied out once.
class MapWriter final
{
public:
    void text(std::string_view part)
    {
        // The part is cut to the room left, so a write cannot pass the end of the buffer.
        const std::size_t n = std::min(part.size(), std::size_t(std::end(m_buffer) - m_end));
        m_end = std::copy_n(part.data(), n, m_end);
    }
    void character(char c)
    {
        if (m_end != std::end(m_buffer))
            *m_end++ = c;
    }
    template <typename Number>
    void number(Number value)
    {
        // If the digits do not fit, m_end stays where it was and the number is left out.
        const auto result = std::to_chars(m_end, std::end(m_buffer), value);
        if (result.ec == std::errc())
            m_end = result.ptr;
    }
    // Makes a deep copy, so the result outlives the writer and its buffer.
    QByteArray bytes() const { return QByteArray(m_buffer, m_end - m_buffer); }

private:
    char m_buffer[2048];
    // Points into this same object, so a copied writer would go on writing into the first one's
    // buffer.
    char *m_end = m_buffer;
};

} // namespace

QByteArray wardMapPayload(const MatReading &reading)
{
    // Written directly, numbers with std::to_chars into one buffer: it goes out every second, and
    // QJsonDocument (or a QByteArray per number) would cost more than decoding the frame it came
    // from.
    MapWriter out;
    out.text("{\"time\":\"");
    // The temporary std::string lives until the end of the statement, long enough for text() to
    // copy it. The time holds only digits and punctuation that need no JSON escaping.
    out.text(wardTime(reading.timestamp()).toStdString());
    out.text("\",\"pressures\":[");
    const QList<int> &pressures = reading.pressures();
    for (qsizetype i = 0; i < pressures.size(); ++i) {
        // The comma goes before each element but the first, so an empty list comes out as [].
        if (i > 0)
            out.character(',');
        out.number(pressures.at(i));
    }
    out.text("],\"temperatures\":[");
    const QList<double> &temperatures = reading.temperatures();
    for (qsizetype i = 0; i < temperatures.size(); ++i) {
        if (i > 0)
            out.character(',');
        const double value = temperatures.at(i);
        // JSON has no NaN nor infinity. The shortest form that reads back as the same double.
        if (std::isfinite(value))
            out.number(value);
        else
            out.text("null");
    }
    out.text("],\"ntcValid\":[");
    const QList<bool> &valid = reading.ntcValid();
    for (qsizetype i = 0; i < valid.size(); ++i) {
        if (i > 0)
            out.character(',');
        out.text(valid.at(i) ? "true" : "false");
    }
    out.text("],\"simulated\":");
    out.text(reading.isSimulated() ? "true" : "false");
    out.character('}');
    return out.bytes();
}

QByteArray wardEventPayload(quint64 sequence, const QString &stream, Timestamp time,
                            const QString &kind, const QString &details, const QString &bed)
{
    QJsonObject object;
    object[QStringLiteral("schema")] = wardSchemaVersion;
    object[QStringLiteral("bed")] = bed;
    object[QStringLiteral("stream")] = stream;
    // QJsonValue holds signed 64-bit integers, so the sequence has to stay below 2^63.
    object[QStringLiteral("seq")] = qint64(sequence);
    object[QStringLiteral("time")] = wardTime(time);
    object[QStringLiteral("kind")] = kind;
    object[QStringLiteral("details")] = details;
    return compactJson(object);
}

// Names a stream by 64 random bits from the system's generator, as 16 hex digits. The padding
// keeps the length fixed: 0x1f becomes 000000000000001f.
QString newWardEventStream()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16)
        .rightJustified(16, QLatin1Char('0'));
}

// The compact form has no line breaks or indentation, so a message takes a single line.
QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
