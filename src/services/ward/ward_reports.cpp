#include "services/ward/ward_reports.h"

#include "services/ward/ward_config.h"
#include "services/ward/ward_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int maxPressure = 4095;
constexpr int maxTextLength = 256;

// A small reader that remembers the first thing wrong, so that a decoder reads like the
// message's description and says "malformed" once at the end.
class Fields final
{
public:
    explicit Fields(QJsonObject object)
        : m_object(std::move(object))
    {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    QString text(const char *name, bool allowEmpty = false)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isString() || value.toString().size() > maxTextLength
            || (!allowEmpty && value.toString().isEmpty())) {
            m_ok = false;
            return {};
        }
        return value.toString();
    }
    std::optional<QString> optionalText(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (value.isNull())
            return std::nullopt;
        return text(name);
    }
    bool boolean(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isBool())
            m_ok = false;
        return value.toBool();
    }
    std::optional<bool> optionalBoolean(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return boolean(name);
    }
    QDateTime time(const char *name)
    {
        const QDateTime parsed = QDateTime::fromString(text(name), Qt::ISODateWithMs);
        // Only a time with its offset can be placed on the station's clock.
        if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime)
            m_ok = false;
        return parsed;
    }
    std::optional<QDateTime> optionalTime(const char *name)
    {
        if (m_object.value(QLatin1String(name)).isNull())
            return std::nullopt;
        return time(name);
    }
    qint64 integer(const char *name, qint64 lowest, qint64 highest)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number != double(qint64(number)) || number < double(lowest)
            || number > double(highest)) {
            m_ok = false;
            return lowest;
        }
        return qint64(number);
    }
    QJsonObject object(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isObject())
            m_ok = false;
        return value.toObject();
    }
    bool isNull(const char *name) const { return m_object.value(QLatin1String(name)).isNull(); }
    bool isUndefined(const char *name) const
    {
        return m_object.value(QLatin1String(name)).isUndefined();
    }

private:
    QJsonObject m_object;
    bool m_ok = true;
};

// The JSON object of a message with a known schema, or why not.
std::variant<QJsonObject, WardInputProblem> envelope(const QByteArray &payload, bool hasSchema)
{
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return WardInputProblem::malformed;
    const QJsonObject object = document.object();
    if (hasSchema) {
        const QJsonValue schema = object.value(QLatin1String("schema"));
        if (!schema.isDouble())
            return WardInputProblem::malformed;
        if (schema.toDouble() != double(wardSchemaVersion))
            return WardInputProblem::unknownSchema;
    }
    return object;
}

std::optional<RiskLevel> riskNamed(QStringView name)
{
    for (RiskLevel level : {RiskLevel::low, RiskLevel::medium, RiskLevel::high})
        if (wardRiskName(level) == name)
            return level;
    return std::nullopt;
}

std::optional<WardTurnReport> lastTurn(Fields &care)
{
    if (care.isNull("lastTurn"))
        return std::nullopt;
    Fields turn(care.object("lastTurn"));
    if (!care.ok())
        return std::nullopt;
    WardTurnReport report;
    report.at = turn.time("at");
    const QString how = turn.text("how");
    if (how != QLatin1String("detected") && how != QLatin1String("logged"))
        turn.fail();
    report.detected = how == QLatin1String("detected");
    report.confirmed = turn.optionalBoolean("confirmed");
    report.carerConfirmed = turn.optionalBoolean("carerConfirmed").value_or(false);
    report.zone = turn.optionalText("zone");
    if (!turn.ok())
        care.fail();
    return report;
}

} // namespace

std::optional<WardTopic> parseWardTopic(const QByteArray &topic)
{
    const QList<QByteArray> parts = topic.split('/');
    if (parts.size() != 5 || parts[0] != "varnelo" || parts[1] != "v1")
        return std::nullopt;
    WardTopic parsed;
    parsed.ward = QString::fromLatin1(parts[2]);
    parsed.bed = QString::fromLatin1(parts[3]);
    if (!isValidWardId(parsed.ward) || !isValidWardId(parsed.bed))
        return std::nullopt;
    const QByteArray &leaf = parts[4];
    if (leaf == "state")
        parsed.leaf = WardLeaf::state;
    else if (leaf == "presence")
        parsed.leaf = WardLeaf::presence;
    else if (leaf == "map")
        parsed.leaf = WardLeaf::map;
    else if (leaf == "events")
        parsed.leaf = WardLeaf::events;
    else if (leaf == "ack")
        parsed.leaf = WardLeaf::ack;
    else
        return std::nullopt;
    return parsed;
}

std::optional<CareState> wardCareStateNamed(QStringView name)
{
    for (CareState state : {CareState::onSchedule, CareState::dueSoon, CareState::overdue,
                            CareState::severelyOverdue, CareState::paused})
        if (wardCareStateName(state) == name)
            return state;
    return std::nullopt;
}

WardDecoded<WardStateReport> decodeWardState(const QByteArray &payload)
{
    const auto opened = envelope(payload, true);
    if (const auto *problem = std::get_if<WardInputProblem>(&opened))
        return *problem;
    Fields fields(std::get<QJsonObject>(opened));
    WardStateReport report;
    report.bed = fields.text("bed");
    report.label = fields.text("label");
    report.time = fields.time("time");
    report.link = fields.text("link");
    report.dataCurrent = fields.boolean("dataCurrent");
    report.lastReading = fields.optionalTime("lastReading");
    const QString posture = fields.text("posture");
    if (posture != QLatin1String("supine") && posture != QLatin1String("seated"))
        fields.fail();
    report.posture = posture == QLatin1String("seated") ? PatientPostureMode::seated
                                                        : PatientPostureMode::supine;
    if (const std::optional<QString> risk = fields.optionalText("risk")) {
        report.risk = riskNamed(*risk);
        if (!report.risk)
            fields.fail();
    }
    report.action = fields.optionalText("action");
    report.simulated = fields.boolean("simulated");
    report.replaying = fields.boolean("replaying");
    Fields care(fields.object("care"));
    if (!fields.ok() || !isValidWardId(report.bed))
        return WardInputProblem::malformed;
    const std::optional<CareState> state = wardCareStateNamed(care.text("state"));
    if (!state)
        care.fail();
    report.careState = state.value_or(CareState::onSchedule);
    report.verified = care.boolean("verified");
    report.dueAt = care.optionalTime("dueAt");
    report.intervalMinutes = int(care.integer("intervalMinutes", 1, 24 * 60));
    report.lastTurn = lastTurn(care);
    Fields alert(care.object("alert"));
    if (const std::optional<QString> level = alert.optionalText("level")) {
        report.alertLevel = wardCareStateNamed(*level);
        if (!report.alertLevel || !isAlertState(*report.alertLevel))
            alert.fail();
    }
    report.alertAcknowledged = alert.boolean("acknowledged");
    if (!fields.isUndefined("eventStream")) {
        report.eventStream = fields.text("eventStream");
        if (!isValidWardId(*report.eventStream))
            return WardInputProblem::malformed;
    }
    // A countdown without its due time cannot be shown; only a paused one has none.
    if (!care.ok() || !alert.ok() || (report.careState != CareState::paused && !report.dueAt))
        return WardInputProblem::malformed;
    return report;
}

WardDecoded<bool> decodeWardPresence(const QByteArray &payload)
{
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    if (payload == "online")
        return true;
    if (payload == "offline")
        return false;
    return WardInputProblem::malformed;
}

WardDecoded<WardMapReport> decodeWardMap(const QByteArray &payload)
{
    const auto opened = envelope(payload, false);
    if (const auto *problem = std::get_if<WardInputProblem>(&opened))
        return *problem;
    const QJsonObject &object = std::get<QJsonObject>(opened);
    Fields fields(object);
    WardMapReport report;
    report.time = fields.time("time");
    report.simulated = fields.optionalBoolean("simulated").value_or(false);
    const QJsonArray cells = object.value(QLatin1String("pressures")).toArray();
    if (!fields.ok() || cells.size() != wardMapCells)
        return WardInputProblem::malformed;
    for (int i = 0; i < wardMapCells; ++i) {
        const QJsonValue cell = cells.at(i);
        const double value = cell.toDouble(-1);
        if (!cell.isDouble() || value < 0 || value > maxPressure || value != double(int(value)))
            return WardInputProblem::malformed;
        report.pressures[std::size_t(i)] = int(value);
    }
    return report;
}

WardDecoded<WardEventReport> decodeWardEvent(const QByteArray &payload)
{
    const auto opened = envelope(payload, true);
    if (const auto *problem = std::get_if<WardInputProblem>(&opened))
        return *problem;
    Fields fields(std::get<QJsonObject>(opened));
    WardEventReport report;
    report.bed = fields.text("bed");
    if (!fields.isUndefined("stream")) {
        report.stream = fields.text("stream");
        if (!isValidWardId(report.stream))
            fields.fail();
    }
    report.seq = quint64(fields.integer("seq", 1, qint64(1) << 52));
    report.time = fields.time("time");
    report.kind = fields.text("kind");
    report.details = fields.text("details", true);
    if (!fields.ok() || !isValidWardId(report.bed))
        return WardInputProblem::malformed;
    return report;
}

QString wardAlertLevelName(WardAlertLevel level)
{
    switch (level) {
    case WardAlertLevel::offline:
        return QStringLiteral("offline");
    case WardAlertLevel::overdue:
        return QStringLiteral("overdue");
    case WardAlertLevel::severelyOverdue:
        return QStringLiteral("severely_overdue");
    }
    return {};
}

std::optional<WardAlertLevel> wardAlertLevelNamed(QStringView name)
{
    for (WardAlertLevel level :
         {WardAlertLevel::offline, WardAlertLevel::overdue, WardAlertLevel::severelyOverdue})
        if (wardAlertLevelName(level) == name)
            return level;
    return std::nullopt;
}

WardDecoded<WardAckReport> decodeWardAck(const QByteArray &payload)
{
    const auto opened = envelope(payload, true);
    if (const auto *problem = std::get_if<WardInputProblem>(&opened))
        return *problem;
    Fields fields(std::get<QJsonObject>(opened));
    WardAckReport report;
    report.bed = fields.text("bed");
    const std::optional<WardAlertLevel> level = wardAlertLevelNamed(fields.text("level"));
    report.station = fields.text("station");
    report.time = fields.time("time");
    if (!fields.ok() || !level || !isValidWardId(report.bed) || !isValidWardId(report.station))
        return WardInputProblem::malformed;
    report.level = *level;
    return report;
}

QByteArray wardAckPayload(const WardAckReport &ack)
{
    QJsonObject object;
    object[QStringLiteral("schema")] = wardSchemaVersion;
    object[QStringLiteral("bed")] = ack.bed;
    object[QStringLiteral("level")] = wardAlertLevelName(ack.level);
    object[QStringLiteral("station")] = ack.station;
    // Always with its offset, as every time of the protocol.
    object[QStringLiteral("time")]
        = ack.time.toOffsetFromUtc(ack.time.offsetFromUtc()).toString(Qt::ISODateWithMs);
    return compactJson(object);
}
