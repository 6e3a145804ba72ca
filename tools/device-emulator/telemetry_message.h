#pragma once

#include "scenario.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The telemetry frame of one sample, as the mat's firmware sends it:
// {"p": [64 integers], "t": [6 reals], "ntc": [6 x {"valid": bool}],
//  "status": {"mock": true, "mode": <scenario name>}}
QJsonObject telemetryFrame(const MatSample &sample, Scenario scenario);

// The compact JSON text of a frame, UTF-8.
QByteArray frameText(const QJsonObject &frame);

// The kinds of broken message the emulator can send instead of a frame.
enum class MalformedKind {
    syntax, // a frame cut off in the middle, as after a lost write
    notObject, // well-formed JSON whose top level is an array, not an object
    invalidUtf8, // a binary message whose bytes are not valid UTF-8
    mixed, // the three above in turn
};

QString malformedKindName(MalformedKind kind);
std::optional<MalformedKind> malformedKindFromName(QStringView name);
QStringList malformedKindNames();

// One broken message. `serial` picks the kind in turn for `mixed`.
struct RawMessage
{
    QByteArray bytes;
    bool binary = false;
};
RawMessage malformedMessage(MalformedKind kind, const QJsonObject &frame, quint64 serial);

// A frame that is valid JSON but `totalBytes` long (padded with a "pad" string), for testing the
// receiver's size limit. Returns the frame unpadded when it is already at least that long.
QByteArray paddedFrameText(const QJsonObject &frame, qsizetype totalBytes);
