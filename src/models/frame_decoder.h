#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

class AppLocalizations;

// Decoding of one WebSocket message from the device into a JSON object (a frame). Pure functions:
// what happens with the object or with a failure is the controller's business.

// Largest message accepted, in bytes of UTF-8 text. A telemetry frame is well under 2 KiB.
inline constexpr qsizetype maxFrameMessageBytes = 1024 * 1024;

// Unicode White_Space or the byte-order mark U+FEFF: what is trimmed from both ends of a message
// and of the numeric strings inside a frame.
constexpr bool isTrimmableSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// `text` without the white space above at either end (a view into `text`).
QStringView trimmedFrameText(QStringView text);

class FrameDecodeResult
{
public:
    enum class Kind {
        ignored, // nothing but white space: no effect at all
        object,  // a JSON object, ready for the controller
        failure, // discarded as a whole; error() describes why
    };
    enum class Failure {
        none,
        tooLarge,
        invalidUtf8,
        syntaxError,
        notObject,
    };

    static FrameDecodeResult ignored();
    static FrameDecodeResult fromObject(QJsonObject object);
    static FrameDecodeResult fromFailure(Failure failure, QString error);

    Kind kind() const { return m_kind; }
    bool isIgnored() const { return m_kind == Kind::ignored; }
    bool isObject() const { return m_kind == Kind::object; }
    bool isFailure() const { return m_kind == Kind::failure; }
    // The decoded frame; empty unless isObject().
    const QJsonObject &object() const { return m_object; }
    Failure failure() const { return m_failure; }
    // Description of a failure, meant for the "discarded data" notice; empty otherwise.
    const QString &error() const { return m_error; }

private:
    FrameDecodeResult(Kind kind, QJsonObject object, Failure failure, QString error);

    Kind m_kind;
    QJsonObject m_object;
    Failure m_failure;
    QString m_error;
};

// A text message. `localizations` gives the description of a top-level value that is not an
// object (the `invalid_json` text); every other description is technical and untranslated.
FrameDecodeResult decodeTextMessage(const QString &message, const AppLocalizations &localizations,
                                    qsizetype maxBytes = maxFrameMessageBytes);

// A binary message: strict UTF-8 text (a malformed byte sequence is a failure), then as above.
FrameDecodeResult decodeBinaryMessage(const QByteArray &message,
                                      const AppLocalizations &localizations,
                                      qsizetype maxBytes = maxFrameMessageBytes);

// A frame is a telemetry frame when both "p" and "t" are arrays, whatever their lengths.
bool isTelemetryPayload(const QJsonObject &frame);

// The device's source state as a frame reports it.
struct SourceMetadata
{
    bool mock = false;
    std::optional<QString> mode;

    friend bool operator==(const SourceMetadata &, const SourceMetadata &) = default;
};

// "status"."mock" (only the literal true counts) and "status"."mode" when "status" is an object;
// otherwise not mock and the top-level "mode". A mode that is not a string is taken as its JSON
// text (5 gives "5", {"a":1} gives {"a":1}); a missing or null mode is none.
SourceMetadata sourceMetadataFromFrame(const QJsonObject &frame);
