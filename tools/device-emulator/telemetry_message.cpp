/*
 * Turns mat samples into the JSON messages a client receives, and produces deliberately broken or
 * oversized variants of them. telemetryFrame() builds the object and frameText() serialises it;
 * malformedMessage() and paddedFrameText() both start from such a finished object, so the faults
 * carry the same readings as a good frame, except for the fixed invalid UTF-8 message. The
 * functions keep no state: the caller supplies the serial number that drives the rotation of
 * kinds.
 */
#include "telemetry_message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// `mixed` must stay out of this list: malformedMessage() replaces `mixed` with an entry from here
// and has no message for `mixed` itself.
constexpr std::array<MalformedKind, 3> rotatingKinds = {
    MalformedKind::syntax,
    MalformedKind::notObject,
    MalformedKind::invalidUtf8,
};

} // namespace

QJsonObject telemetryFrame(const MatSample &sample, Scenario scenario)
{
    QJsonArray pressures;
    for (int value : sample.pressures)
        pressures.append(value);
    QJsonArray temperatures;
    for (double value : sample.temperatures)
        temperatures.append(value);
    QJsonArray ntc;
    for (bool valid : sample.ntcValid)
        ntc.append(QJsonObject {{QStringLiteral("valid"), valid}});
    const QJsonObject status {
        {QStringLiteral("mock"), true},
        {QStringLiteral("mode"), scenarioName(scenario)},
    };
    return QJsonObject {
        {QStringLiteral("p"), pressures},
        {QStringLiteral("t"), temperatures},
        {QStringLiteral("ntc"), ntc},
        {QStringLiteral("status"), status},
    };
}

QByteArray frameText(const QJsonObject &frame)
{
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

QString malformedKindName(MalformedKind kind)
{
    switch (kind) {
    case MalformedKind::syntax:
        return QStringLiteral("syntax");
    case MalformedKind::notObject:
        return QStringLiteral("not-object");
    case MalformedKind::invalidUtf8:
        return QStringLiteral("invalid-utf8");
    case MalformedKind::mixed:
        return QStringLiteral("mixed");
    }
    return {};
}

std::optional<MalformedKind> malformedKindFromName(QStringView name)
{
    for (MalformedKind kind : {MalformedKind::syntax, MalformedKind::notObject,
                               MalformedKind::invalidUtf8, MalformedKind::mixed}) {
        if (name == malformedKindName(kind))
            return kind;
    }
    return std::nullopt;
}

QStringList malformedKindNames()
{
    return {malformedKindName(MalformedKind::syntax), malformedKindName(MalformedKind::notObject),
            malformedKindName(MalformedKind::invalidUtf8), malformedKindName(MalformedKind::mixed)};
}

RawMessage malformedMessage(MalformedKind kind, const QJsonObject &frame, quint64 serial)
{
    // Serial 3 gives 3 % 3 = 0, a syntax error; 4 gives the bare array and 5 the invalid UTF-8,
    // then the cycle repeats.
    if (kind == MalformedKind::mixed)
        kind = rotatingKinds[serial % rotatingKinds.size()];
    switch (kind) {
    case MalformedKind::syntax: {
        const QByteArray text = frameText(frame);
        // Half of the text keeps the opening brace but loses the closing one, so it can never
        // parse as complete JSON.
        return {text.left(text.size() / 2), false};
    }
    case MalformedKind::notObject: {
        // The pressure list alone, as a firmware that forgot to wrap it would send it.
        const QJsonArray pressures = frame.value(QStringLiteral("p")).toArray();
        // A frame without "p" yields an empty array, which is still not an object.
        return {QJsonDocument(pressures).toJson(QJsonDocument::Compact), false};
    }
    case MalformedKind::invalidUtf8:
        // 0xC3 opens a two-byte sequence that 0x28 ("(") cannot continue.
        return {QByteArray("{\"status\":{\"mock\":true,\"mode\":\"\xC3\x28\"}}"), true};
    case MalformedKind::mixed:
        break;
    }
    return {};
}

QByteArray paddedFrameText(const QJsonObject &frame, qsizetype totalBytes)
{
    QByteArray text = frameText(frame);
    // {"pad":"<n x>",<rest of the frame without its opening brace>
    const QByteArray prefix("{\"pad\":\"");
    const QByteArray separator("\",");
    // The bytes that are not padding; the 1 is the frame's opening brace, which the prefix
    // replaces. With a 500-byte frame this is 8 + 2 + 499 = 509, so a total of 1000 leaves room
    // for 491 x's.
    const qsizetype fixed = prefix.size() + separator.size() + text.size() - 1;
    // At least one x must fit, so the shortest padded result is ten bytes longer than the plain
    // frame.
    if (totalBytes <= fixed)
        return text;
    QByteArray padded;
    padded.reserve(totalBytes);
    padded.append(prefix);
    padded.append(QByteArray(totalBytes - fixed, 'x'));
    padded.append(separator);
    // The separator ends in a comma, so the frame needs at least one member for the result to be
    // valid JSON.
    padded.append(text.mid(1));
    return padded;
}
