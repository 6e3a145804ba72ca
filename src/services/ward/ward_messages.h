#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "models/timestamp.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class MatReading;

// Everything the retained `state` message says about one bed at one instant.
struct WardBedState
{
    QString bed;
    QString label;
    Timestamp time{};
    Esp32ConnectionStatus link = Esp32ConnectionStatus::disconnected;
    bool dataCurrent = false;
    std::optional<Timestamp> lastReading;
    PatientPostureMode posture = PatientPostureMode::supine;
    // None without a reading to judge.
    std::optional<RiskLevel> risk;
    // The catalog key of the recommendation's title ("rec_safe_title"), none with the risk.
    std::optional<QString> action;
    bool simulated = false;
    bool replaying = false;
    CareStatus care;
    // When the next turn is due (whole seconds); none while paused.
    std::optional<Timestamp> dueAt;
    // The id of the bed's current `events` stream (see wardEventPayload); empty: not published.
    QString eventStream;
};

// The due time of a countdown read at `now`: whole seconds. The model counts in whole seconds, so
// two readings a second apart may land one second apart; `previous` (the last one published) is
// kept when it is within that second, so that time passing never looks like a change.
std::optional<Timestamp> wardDueTime(const CareStatus &care, Timestamp now,
                                     std::optional<Timestamp> previous);

inline constexpr int wardSchemaVersion = 1;

// "2026-01-01T09:00:00.250+01:00": the bed's local time with its offset from UTC, so that a
// station in another time zone (or with a wrong clock) can still place it.
QString wardTime(Timestamp time);

// The stable names on the wire (the recording's names where it has them).
QString wardLinkName(Esp32ConnectionStatus status);
QString wardRiskName(RiskLevel level);
QString wardPostureName(PatientPostureMode mode);
QString wardCareStateName(CareState state);

// The `state` message's JSON object.
QJsonObject wardStateObject(const WardBedState &state);
// What a state says, without the fields that move on their own (the message time, and the last
// reading's time, which moves with every reading): two states with equal signatures need no new
// publication; the periodic one carries the fresh times. A plain value, because it is compared
// every second.
struct WardStateSignature
{
    QString bed;
    QString label;
    Esp32ConnectionStatus link = Esp32ConnectionStatus::disconnected;
    bool dataCurrent = false;
    PatientPostureMode posture = PatientPostureMode::supine;
    std::optional<RiskLevel> risk;
    std::optional<QString> action;
    bool simulated = false;
    bool replaying = false;
    CareState careState = CareState::onSchedule;
    PatientPostureMode careMode = PatientPostureMode::supine;
    bool verified = false;
    std::optional<Timestamp> dueAt;
    std::chrono::minutes interval{0};
    std::optional<LastTurn> lastTurn;
    bool acknowledged = false;

    friend bool operator==(const WardStateSignature &, const WardStateSignature &) = default;
};
WardStateSignature wardStateSignature(const WardBedState &state);

// The `map` message: the 64 cells, six temperatures, validity flags and the reading's time.
QByteArray wardMapPayload(const MatReading &reading);

// One `events` message: a recorded care event with its per-bed sequence number, and the id of
// the stream that number belongs to. A bed starts a new stream (a new random id) whenever its
// counter starts again from 1 (its sequence file lost, a new installation), so that a receiver
// can tell a restarted counter from events it already has.
QByteArray wardEventPayload(quint64 sequence, const QString &stream, Timestamp time,
                            const QString &kind, const QString &details, const QString &bed);

// A new stream id: 16 hexadecimal digits from the system's random source.
QString newWardEventStream();

QByteArray compactJson(const QJsonObject &object);
