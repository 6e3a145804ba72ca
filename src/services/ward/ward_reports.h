#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <variant>

// What a station reads from the ward: the bedsides' messages decoded into values, every field
// checked. Times stay as the bed sent them (its clock and its offset from UTC): the station shows
// them as they are and measures ages on its own clock.

inline constexpr qsizetype wardMaxPayload = 64 * 1024;

enum class WardLeaf { state, presence, map, events, ack };

struct WardTopic
{
    QString ward;
    QString bed;
    WardLeaf leaf = WardLeaf::state;
};

// "varnelo/v1/<ward>/<bed>/<leaf>" with valid IDs and a known leaf; none otherwise.
std::optional<WardTopic> parseWardTopic(const QByteArray &topic);

// Why a message was ignored.
enum class WardInputProblem {
    oversized,     // more than wardMaxPayload bytes
    malformed,     // not JSON, a field missing or of the wrong kind, or a topic that is not ours
    unknownSchema, // a schema version this station does not know
};

struct WardTurnReport
{
    QDateTime at;
    bool detected = false; // else logged by a carer
    std::optional<bool> confirmed;
    bool carerConfirmed = false;
    std::optional<QString> zone; // catalog key
};

struct WardStateReport
{
    QString bed;
    QString label;
    QDateTime time;
    QString link;
    bool dataCurrent = false;
    std::optional<QDateTime> lastReading;
    PatientPostureMode posture = PatientPostureMode::supine;
    std::optional<RiskLevel> risk;
    std::optional<QString> action;
    bool simulated = false;
    bool replaying = false;
    CareState careState = CareState::onSchedule;
    bool verified = false;
    std::optional<QDateTime> dueAt;
    int intervalMinutes = 0;
    std::optional<WardTurnReport> lastTurn;
    std::optional<CareState> alertLevel;
    bool alertAcknowledged = false;
    // The bed's current events stream; none from a bed that does not name its streams.
    std::optional<QString> eventStream;
};

inline constexpr int wardMapCells = 64;

struct WardMapReport
{
    QDateTime time;
    std::array<int, wardMapCells> pressures{};
    bool simulated = false;
};

struct WardEventReport
{
    QString bed;
    // The stream `seq` counts in; empty from a bed that does not name its streams (one stream).
    QString stream;
    quint64 seq = 0;
    QDateTime time;
    QString kind;
    QString details;
};

// What a station acknowledges: an alert level of one bed.
enum class WardAlertLevel { offline, overdue, severelyOverdue };

struct WardAckReport
{
    QString bed;
    WardAlertLevel level = WardAlertLevel::overdue;
    QString station;
    QDateTime time;
};

template<typename T>
using WardDecoded = std::variant<T, WardInputProblem>;

WardDecoded<WardStateReport> decodeWardState(const QByteArray &payload);
WardDecoded<bool> decodeWardPresence(const QByteArray &payload); // true: online
WardDecoded<WardMapReport> decodeWardMap(const QByteArray &payload);
WardDecoded<WardEventReport> decodeWardEvent(const QByteArray &payload);
WardDecoded<WardAckReport> decodeWardAck(const QByteArray &payload);

QString wardAlertLevelName(WardAlertLevel level);
std::optional<WardAlertLevel> wardAlertLevelNamed(QStringView name);
std::optional<CareState> wardCareStateNamed(QStringView name);

// The `ack` message a station publishes (QoS 1, not retained).
QByteArray wardAckPayload(const WardAckReport &ack);
