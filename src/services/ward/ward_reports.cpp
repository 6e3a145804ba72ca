/*
 * Turns the bytes of a ward message into a checked report or a WardInputProblem, and writes the
 * acknowledgement in the other direction. parseWardTopic names the leaf, which tells which decoder
 * fits the payload. The JSON decoders share one path: size limit, parsing, envelope, then field
 * after field through Fields, whose ok() is tested before a report is returned. Names are matched
 * by running the naming function over the enum's values, so reading and writing share one
 * spelling. Nothing is kept between calls.
 */
#include "services/ward/ward_reports.h"

#include "services/ward/ward_config.h"
#include "services/ward/ward_json.h"
#include "services/ward/ward_messages.h"

#include <QJsonObject>

namespace {

constexpr int maxPressure = 4095;
constexpr int maxTextLength = 256;

// A small reader over one object of a message that remembers the first thing wrong, so that a
// decoder reads like the message's description and says "malformed" once at the end.
class Fields final
{
public:
    // Keeps a reference to the parsed message, so `json` has to outlive this reader and the member
    // readers made from it.
    Fields(const WardJson &json, int object)
        : m_json(json)
        , m_object(object)
    {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    // A missing member, one of another kind, an empty text and one over 256 characters fail alike.
    // The empty text returned then is only a placeholder: the caller has to test ok() before using
    // it.
    QString text(const char *name, bool allowEmpty = false)
    {
        const int value = find(name);
        if (!is(value, WardJson::Kind::string)) {
            m_ok = false;
            return {};
        }
        QString text = m_json.string(value);
        if (text.size() > maxTextLength || (!allowEmpty && text.isEmpty())) {
            m_ok = false;
            return {};
        }
        return text;
    }
    // Null means none, but a missing member still fails in text(): the sender has to write the
    // field even when it has nothing to say.
    std::optional<QString> optionalText(const char *name)
    {
        if (isNull(name))
            return std::nullopt;
        return text(name);
    }
    bool boolean(const char *name)
    {
        const int value = find(name);
        if (!is(value, WardJson::Kind::boolean)) {
            m_ok = false;
            return false;
        }
        return m_json.boolean(value);
    }
    // More lenient than optionalText: a missing member counts as none too. One that is there with
    // another kind, such as the text "true", still fails.
    std::optional<bool> optionalBoolean(const char *name)
    {
        const int value = find(name);
        if (value == WardJson::none || m_json.kind(value) == WardJson::Kind::null)
            return std::nullopt;
        return boolean(name);
    }
    QDateTime time(const char *name)
    {
        // Read from the message's bytes where the text has no escape (always, from a bedside).
        const int value = find(name);
        const std::optional<std::string_view> plain
            = is(value, WardJson::Kind::string) ? m_json.plainString(value) : std::nullopt;
        // The fallback serves more than escaped texts: a missing, empty or overlong member also
        // lands in text(), which then clears m_ok.
        const QDateTime parsed = plain && !plain->empty()
                                         && plain->size() <= std::size_t(maxTextLength)
                                     ? wardParseTime(*plain)
                                     : QDateTime::fromString(text(name), Qt::ISODateWithMs);
        // Only a time with its offset can be placed on the station's clock.
        if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime)
            m_ok = false;
        return parsed;
    }
    std::optional<QDateTime> optionalTime(const char *name)
    {
        if (isNull(name))
            return std::nullopt;
        return time(name);
    }
    // Takes whole numbers within inclusive bounds: 30.5 is cut to 30, which differs from it, and
    // fails. On failure the lower bound is returned, so the placeholder stays in range while ok()
    // tells the caller to refuse the message.
    qint64 integer(const char *name, qint64 lowest, qint64 highest)
    {
        const int value = find(name);
        const double number = is(value, WardJson::Kind::number) ? m_json.number(value) : -1;
        // The kind is tested again because the -1 above could lie within a caller's bounds.
        if (!is(value, WardJson::Kind::number) || number != double(qint64(number))
            || number < double(lowest) || number > double(highest)) {
            m_ok = false;
            return lowest;
        }
        return qint64(number);
    }
    // A member object (none, read as an empty object, when it is not one).
    Fields object(const char *name)
    {
        const int value = find(name);
        if (!is(value, WardJson::Kind::object)) {
            m_ok = false;
            return Fields(m_json, WardJson::none);
        }
        // The member reader has its own m_ok, so a failure inside it does not reach this one: the
        // caller tests both, or passes it up as lastTurn does.
        return Fields(m_json, value);
    }
    // A member array's elements (none when it is not one).
    int array(const char *name)
    {
        const int value = find(name);
        // Unlike object(), this leaves ok() untouched, so the caller has to compare the result
        // with none itself.
        return is(value, WardJson::Kind::array) ? value : WardJson::none;
    }
    bool isNull(const char *name)
    {
        const int value = find(name);
        return is(value, WardJson::Kind::null);
    }
    // True only for an absent member; one that is present and null is not undefined.
    bool isUndefined(const char *name) { return find(name) == WardJson::none; }

private:
    int find(const char *name) { return m_json.member(m_object, name, m_cursor); }
    bool is(int value, WardJson::Kind kind) const
    {
        return value != WardJson::none && m_json.kind(value) == kind;
    }

    const WardJson &m_json;
    int m_object;
    int m_cursor = WardJson::none;
    bool m_ok = true;
};

// The message's outermost object with a known schema, or why not.
std::optional<WardInputProblem> envelope(const WardJson &json, bool hasSchema)
{
    if (!json.isValid() || json.kind(json.root()) != WardJson::Kind::object)
        return WardInputProblem::malformed;
    // Map messages are read without a schema number; state, event and acknowledgement messages
    // must carry one.
    if (hasSchema) {
        int cursor = WardJson::none;
        const int schema = json.member(json.root(), "schema", cursor);
        if (schema == WardJson::none || json.kind(schema) != WardJson::Kind::number)
            return WardInputProblem::malformed;
        // With version 1 known, a 2 gives unknownSchema while the text "1" is malformed. This
        // comes before the fields are read, so a message of another version is not called
        // malformed for fields that differ.
        if (json.number(schema) != double(wardSchemaVersion))
            return WardInputProblem::unknownSchema;
    }
    return std::nullopt;
}

// A new RiskLevel has to be added to this list by hand, or messages naming it are refused.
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
    Fields turn = care.object("lastTurn");
    // Stops for a missing or wrongly typed lastTurn, and also when an earlier field of `care` has
    // failed; the whole message is refused in both cases.
    if (!care.ok())
        return std::nullopt;
    WardTurnReport report;
    report.at = turn.time("at");
    const QString how = turn.text("how");
    // Without this test an unknown word would pass as a turn logged by a carer, since `detected`
    // is just a comparison.
    if (how != QLatin1String("detected") && how != QLatin1String("logged"))
        turn.fail();
    report.detected = how == QLatin1String("detected");
    report.confirmed = turn.optionalBoolean("confirmed");
    report.carerConfirmed = turn.optionalBoolean("carerConfirmed").value_or(false);
    report.zone = turn.optionalText("zone");
    // Carries the failure up to `care`, the reader decodeWardState tests; otherwise a half-read
    // turn would be accepted.
    if (!turn.ok())
        care.fail();
    return report;
}

} // namespace

std::optional<WardTopic> parseWardTopic(const QByteArray &topic)
{
    const QList<QByteArray> parts = topic.split('/');
    // Exactly five parts: a leading or trailing slash adds an empty sixth one, and the topic is
    // refused.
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

// Reads both the care state and the alert level of a state message. A new CareState has to join
// this list to be understood.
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
    // Tested before parsing, so an oversized payload costs no parsing work. Exactly 65536 bytes
    // still pass.
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    const WardJson json(payload);
    if (const auto problem = envelope(json, true))
        return *problem;
    Fields fields(json, json.root());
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
    // Null leaves the risk unset, while a name that riskNamed does not know refuses the message
    // instead of passing for "no risk".
    if (const std::optional<QString> risk = fields.optionalText("risk")) {
        report.risk = riskNamed(*risk);
        if (!report.risk)
            fields.fail();
    }
    report.action = fields.optionalText("action");
    report.simulated = fields.boolean("simulated");
    report.replaying = fields.boolean("replaying");
    Fields care = fields.object("care");
    // Also covers a missing `care` object, so the reads below start from a real one. Failures
    // inside `care` and `alert` are gathered and tested at the end.
    if (!fields.ok() || !isValidWardId(report.bed))
        return WardInputProblem::malformed;
    const std::optional<CareState> state = wardCareStateNamed(care.text("state"));
    if (!state)
        care.fail();
    // The fallback never leaves this function: care.fail() above has already doomed the message.
    report.careState = state.value_or(CareState::onSchedule);
    report.verified = care.boolean("verified");
    report.dueAt = care.optionalTime("dueAt");
    // From one minute to a day, 1440 minutes; 0 is refused.
    report.intervalMinutes = int(care.integer("intervalMinutes", 1, 24 * 60));
    report.lastTurn = lastTurn(care);
    Fields alert = care.object("alert");
    // A null level means no alert. A known care state that isAlertState turns down fails just as
    // an unknown name does.
    if (const std::optional<QString> level = alert.optionalText("level")) {
        report.alertLevel = wardCareStateNamed(*level);
        if (!report.alertLevel || !isAlertState(*report.alertLevel))
            alert.fail();
    }
    report.alertAcknowledged = alert.boolean("acknowledged");
    // Optional by absence: a bed may leave the member out, but a null one is read by text() and
    // not taken as missing.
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
    // Bare words, not JSON, compared byte for byte: "Online" or a word inside quotes is malformed.
    if (payload == "online")
        return true;
    if (payload == "offline")
        return false;
    return WardInputProblem::malformed;
}

WardDecoded<WardMapReport> decodeWardMap(const QByteArray &payload)
{
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    const WardJson json(payload);
    if (const auto problem = envelope(json, false))
        return *problem;
    Fields fields(json, json.root());
    WardMapReport report;
    report.time = fields.time("time");
    report.simulated = fields.optionalBoolean("simulated").value_or(false);
    const int cells = fields.array("pressures");
    // The exact count lets the walk below step 64 times without testing for the end of the array.
    if (!fields.ok() || cells == WardJson::none || json.count(cells) != wardMapCells)
        return WardInputProblem::malformed;
    int cell = json.first(cells);
    for (int i = 0; i < wardMapCells; ++i, cell = json.after(cell)) {
        // A cell that is not a number becomes -1 and fails the range test. That test runs before
        // the cast, so int can hold the value; 12.5 becomes 12, differs, and is refused.
        const double value = json.kind(cell) == WardJson::Kind::number ? json.number(cell) : -1;
        if (value < 0 || value > maxPressure || value != double(int(value)))
            return WardInputProblem::malformed;
        report.pressures[std::size_t(i)] = int(value);
    }
    return report;
}

WardDecoded<WardEventReport> decodeWardEvent(const QByteArray &payload)
{
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    const WardJson json(payload);
    if (const auto problem = envelope(json, true))
        return *problem;
    Fields fields(json, json.root());
    WardEventReport report;
    report.bed = fields.text("bed");
    // An absent stream stays empty, which stands for a bed with a single unnamed stream; one that
    // is present has to be a valid ID.
    if (!fields.isUndefined("stream")) {
        report.stream = fields.text("stream");
        if (!isValidWardId(report.stream))
            fields.fail();
    }
    // A double holds whole numbers exactly up to 2 to the power of 53, so no sequence number
    // within this limit has been rounded. Counting starts at 1, so 0 is refused.
    report.seq = quint64(fields.integer("seq", 1, qint64(1) << 52));
    report.time = fields.time("time");
    report.kind = fields.text("kind");
    // The one text here that may be empty, for an event with nothing to add; it still has to be
    // present.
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

// The inverse of wardAlertLevelName; a new level has to be added to this list as well as to the
// switch.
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
    if (payload.size() > wardMaxPayload)
        return WardInputProblem::oversized;
    const WardJson json(payload);
    if (const auto problem = envelope(json, true))
        return *problem;
    Fields fields(json, json.root());
    WardAckReport report;
    report.bed = fields.text("bed");
    const std::optional<WardAlertLevel> level = wardAlertLevelNamed(fields.text("level"));
    report.station = fields.text("station");
    report.time = fields.time("time");
    // An unknown level is not recorded in `fields`, so it is tested here, before the dereference
    // below.
    if (!fields.ok() || !level || !isValidWardId(report.bed) || !isValidWardId(report.station))
        return WardInputProblem::malformed;
    report.level = *level;
    return report;
}

// Writes the members that decodeWardAck demands. Qt writes a local time without its offset, and
// the decoder refuses such a time; the conversion keeps the instant and makes the offset explicit,
// so 09:00 local at one hour ahead of UTC ends in "+01:00".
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
