#include "models/frame_decoder.h"

#include "core/localization/app_localizations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <utility>

namespace {

// Length of the UTF-8 encoding of a trimmable character at the start of `bytes`, or 0 when the
// bytes there do not encode one. Only called on text already known to be valid UTF-8.
qsizetype leadingSpaceLength(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80)
        return isTrimmableSpace(b0) ? 1 : 0;
    if (b0 >= 0xC0 && b0 < 0xE0 && bytes.size() >= 2) {
        const char16_t c
            = char16_t(((b0 & 0x1F) << 6) | (static_cast<unsigned char>(bytes[1]) & 0x3F));
        return isTrimmableSpace(c) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && bytes.size() >= 3) {
        const char16_t c
            = char16_t(((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(bytes[1]) & 0x3F) << 6)
                       | (static_cast<unsigned char>(bytes[2]) & 0x3F));
        return isTrimmableSpace(c) ? 3 : 0;
    }
    return 0;
}

// Same at the end of `bytes`.
qsizetype trailingSpaceLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size == 0)
        return 0;
    const auto last = static_cast<unsigned char>(bytes[size - 1]);
    if (last < 0x80)
        return isTrimmableSpace(last) ? 1 : 0;
    // Walk back to the lead byte of the last character (at most three continuation bytes).
    qsizetype start = size - 1;
    while (start > 0 && size - start < 4
           && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
        --start;
    const qsizetype length = size - start;
    return leadingSpaceLength(bytes.sliced(start)) == length ? length : 0;
}

QByteArrayView trimmedUtf8(QByteArrayView bytes)
{
    while (const qsizetype length = leadingSpaceLength(bytes))
        bytes = bytes.sliced(length);
    while (const qsizetype length = trailingSpaceLength(bytes))
        bytes.chop(length);
    return bytes;
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Only the verdict is needed: decoding into a buffer on the stack spares a heap allocation for
    // ordinary frames.
    QVarLengthArray<QChar, 4096> buffer(decoder.requiredSpace(bytes.size()));
    decoder.appendToBuffer(buffer.data(), bytes);
    return !decoder.hasError();
}

FrameDecodeResult tooLarge(qsizetype size, qsizetype maxBytes)
{
    return FrameDecodeResult::fromFailure(
        FrameDecodeResult::Failure::tooLarge,
        QStringLiteral("message too large (%1 bytes, limit %2 bytes)").arg(size).arg(maxBytes));
}

FrameDecodeResult syntaxError(const QJsonParseError &error)
{
    return FrameDecodeResult::fromFailure(FrameDecodeResult::Failure::syntaxError,
                                          QStringLiteral("JSON syntax error at byte %1: %2")
                                              .arg(error.offset)
                                              .arg(error.errorString()));
}

FrameDecodeResult notObject(const AppLocalizations &localizations)
{
    return FrameDecodeResult::fromFailure(FrameDecodeResult::Failure::notObject,
                                          localizations.text(QStringLiteral("invalid_json")));
}

// Parses trimmed, valid UTF-8 JSON text that is not empty.
FrameDecodeResult parseJson(QByteArrayView json, const AppLocalizations &localizations)
{
    const QByteArray bytes = QByteArray::fromRawData(json.data(), json.size());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return FrameDecodeResult::fromObject(document.object());
        return notObject(localizations);
    }
    // The parser only accepts an object or an array at the top level and reports any other value
    // as a syntax error. A well-formed scalar is "not an object", not a syntax error: tell the two
    // apart by parsing the text as the only element of an array.
    if (json.front() != '{' && json.front() != '[') {
        QByteArray wrapped;
        wrapped.reserve(json.size() + 2);
        wrapped.append('[').append(json.data(), json.size()).append(']');
        QJsonParseError wrappedError;
        const QJsonDocument scalar = QJsonDocument::fromJson(wrapped, &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && scalar.array().size() == 1)
            return notObject(localizations);
    }
    return syntaxError(error);
}

QString modeText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // The JSON text of the value, written as the only element of an array and unwrapped.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.sliced(1, json.size() - 2));
}

std::optional<QString> optionalModeText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return modeText(value);
}

} // namespace

FrameDecodeResult::FrameDecodeResult(Kind kind, QJsonObject object, Failure failure, QString error)
    : m_kind(kind)
    , m_object(std::move(object))
    , m_failure(failure)
    , m_error(std::move(error))
{}

FrameDecodeResult FrameDecodeResult::ignored()
{
    return FrameDecodeResult(Kind::ignored, {}, Failure::none, {});
}

FrameDecodeResult FrameDecodeResult::fromObject(QJsonObject object)
{
    return FrameDecodeResult(Kind::object, std::move(object), Failure::none, {});
}

FrameDecodeResult FrameDecodeResult::fromFailure(Failure failure, QString error)
{
    return FrameDecodeResult(Kind::failure, {}, failure, std::move(error));
}

FrameDecodeResult decodeTextMessage(const QString &message, const AppLocalizations &localizations,
                                    qsizetype maxBytes)
{
    // Every UTF-16 code unit takes at least one byte in UTF-8: a cheap early refusal.
    if (message.size() > maxBytes)
        return tooLarge(message.size(), maxBytes);
    const QStringView text = trimmedFrameText(message);
    if (text.isEmpty())
        return FrameDecodeResult::ignored();
    // A lone surrogate cannot come from a WebSocket text frame, and converts to U+FFFD here.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxBytes)
        return tooLarge(utf8.size(), maxBytes);
    return parseJson(utf8, localizations);
}

FrameDecodeResult decodeBinaryMessage(const QByteArray &message,
                                      const AppLocalizations &localizations, qsizetype maxBytes)
{
    if (message.size() > maxBytes)
        return tooLarge(message.size(), maxBytes);
    if (!isValidUtf8(message))
        return FrameDecodeResult::fromFailure(FrameDecodeResult::Failure::invalidUtf8,
                                              QStringLiteral("malformed UTF-8 in binary message"));
    const QByteArrayView json = trimmedUtf8(message);
    if (json.isEmpty())
        return FrameDecodeResult::ignored();
    return parseJson(json, localizations);
}

bool isTelemetryPayload(const QJsonObject &frame)
{
    return frame.value(QLatin1StringView("p")).isArray()
           && frame.value(QLatin1StringView("t")).isArray();
}

SourceMetadata sourceMetadataFromFrame(const QJsonObject &frame)
{
    const QJsonValue status = frame.value(QLatin1StringView("status"));
    if (status.isObject()) {
        const QJsonObject statusObject = status.toObject();
        const QJsonValue mock = statusObject.value(QLatin1StringView("mock"));
        return SourceMetadata{mock.isBool() && mock.toBool(),
                              optionalModeText(statusObject.value(QLatin1StringView("mode")))};
    }
    return SourceMetadata{false, optionalModeText(frame.value(QLatin1StringView("mode")))};
}

QStringView trimmedFrameText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmableSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmableSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}
