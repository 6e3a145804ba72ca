/*
 * Checks the path from a raw message to a reading. A text or binary message is decoded into a
 * result that is ignored, a failure or an object; an object can then be tested for telemetry,
 * asked for its source metadata and turned into a `MatReading`. Tables cover the verdicts for each
 * entry point, while other slots cover error wording, the size cap, a full frame and randomly
 * damaged ones. The slots share only a constant English catalogue and can run in any order.
 */
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <random>

using Kind = FrameDecodeResult::Kind;
using Failure = FrameDecodeResult::Failure;

// Both enums are used as data columns and need registering at global scope, before the first
// `addColumn` that names them.
Q_DECLARE_METATYPE(FrameDecodeResult::Kind)
Q_DECLARE_METATYPE(FrameDecodeResult::Failure)

namespace {

const AppLocalizations english{QLocale(QLocale::English)};

// Returns an object holding `depth` nested arrays, so the total nesting is one more than `depth`:
// `nested(2)` is `{"a":[[]]}`.
QByteArray nested(int depth)
{
    return QByteArray("{\"a\":") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

} // namespace

class FrameDecoderTest final : public QObject
{
    Q_OBJECT

private slots:
    void textMessages_data();
    void textMessages();
    void binaryMessages_data();
    void binaryMessages();
    void notAnObjectUsesTheCatalogText_data();
    void notAnObjectUsesTheCatalogText();
    void syntaxErrorsAreDescribed();
    void sizeCapCountsUtf8Bytes();
    void decodedObjectKeepsItsContent();
    void telemetryFrameBytesBecomeAReading();
    void mutatedFramesAreHandled();

    void telemetryPayload_data();
    void telemetryPayload();
    void sourceMetadata_data();
    void sourceMetadata();
    void sourceMetadataEquality();
};

void FrameDecoderTest::textMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Failure>("failure");

    // Failure defaults to none, so rows for ignored messages and objects state only the kind.
    const auto row = [](const char *name, const QString &message, Kind kind,
                        Failure failure = Failure::none) {
        QTest::newRow(name) << message << kind << failure;
    };
    // Blank messages are ignored, which is a verdict of its own and leaves the error text empty.
    row("empty", QString(), Kind::ignored);
    row("ASCII white space", QStringLiteral(" \t\r\n\v\f"), Kind::ignored);
    row("Unicode white space and BOM",
        QStringLiteral("\uFEFF\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\u0085"),
        Kind::ignored);
    row("empty object", QStringLiteral("{}"), Kind::object);
    // White space and a BOM are stripped from both ends only; what lies inside the braces is left
    // to the parser.
    row("object inside white space and BOM", QStringLiteral("\uFEFF \u3000{\"a\":1}\u2029\n "),
        Kind::object);
    // Well-formed JSON of another type gives `notObject`, while malformed text gives
    // `syntaxError`. The two must stay apart because their error texts differ.
    row("array", QStringLiteral("[1,2]"), Kind::failure, Failure::notObject);
    row("empty array", QStringLiteral(" [] "), Kind::failure, Failure::notObject);
    row("string", QStringLiteral("\"hello\""), Kind::failure, Failure::notObject);
    row("number", QStringLiteral("42"), Kind::failure, Failure::notObject);
    row("negative real", QStringLiteral("-1.5e3"), Kind::failure, Failure::notObject);
    row("true", QStringLiteral("true"), Kind::failure, Failure::notObject);
    row("false", QStringLiteral("false"), Kind::failure, Failure::notObject);
    row("null", QStringLiteral("null"), Kind::failure, Failure::notObject);
    row("unterminated object", QStringLiteral("{\"p\":[1,2"), Kind::failure, Failure::syntaxError);
    row("bare word", QStringLiteral("hello"), Kind::failure, Failure::syntaxError);
    row("two scalars", QStringLiteral("1 2"), Kind::failure, Failure::syntaxError);
    // Put inside brackets, `1,2` would be a valid array, so a check that wraps a scalar to parse
    // it must still refuse this row.
    row("scalar list", QStringLiteral("1,2"), Kind::failure, Failure::syntaxError);
    row("two objects", QStringLiteral("{} {}"), Kind::failure, Failure::syntaxError);
    row("unbalanced bracket", QStringLiteral("1]"), Kind::failure, Failure::syntaxError);
    row("bad array", QStringLiteral("[1,]"), Kind::failure, Failure::syntaxError);
    row("single quotes", QStringLiteral("{'a':1}"), Kind::failure, Failure::syntaxError);
    // The explicit length of 3 keeps the NUL in the string; without it the text would end at `{}`
    // and pass as an object.
    row("NUL character", QString::fromUtf8("{}\0", 3), Kind::failure, Failure::syntaxError);
    row("NUL alone", QString(QChar(0)), Kind::failure, Failure::syntaxError);
    // A double ends near 1.8e308, so 1e400 has no finite value and the whole message is refused.
    row("number beyond a double", QStringLiteral("{\"p\":[1e400]}"), Kind::failure,
        Failure::syntaxError);
    row("scalar beyond a double", QStringLiteral("1e400"), Kind::failure, Failure::syntaxError);
    // This row and the next bracket the nesting limit: 5000 levels are refused and 500 accepted.
    row("deep nesting", QString::fromLatin1(nested(5000)), Kind::failure, Failure::syntaxError);
    row("nesting within the limit", QString::fromLatin1(nested(500)), Kind::object);
    // Half of a surrogate pair is not valid Unicode text. From a text message this counts as a
    // syntax error, not as invalid UTF-8.
    row("lone surrogate", QString(QChar(0xD800)), Kind::failure, Failure::syntaxError);
    row("non-breaking space inside is not trimmed", QStringLiteral("{\u00A0}"), Kind::failure,
        Failure::syntaxError);
}

void FrameDecoderTest::textMessages()
{
    QFETCH(QString, message);
    const FrameDecodeResult result = decodeTextMessage(message, english);
    QTEST(result.kind(), "kind");
    QTEST(result.failure(), "failure");
    // An error text must be present exactly when the result is a failure; an ignored message has
    // none.
    QCOMPARE(result.error().isEmpty(), !result.isFailure());
    // Callers that skip the kind check still get an empty object, not a partly parsed one.
    if (!result.isObject())
        QVERIFY(result.object().isEmpty());
}

void FrameDecoderTest::binaryMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Failure>("failure");

    const auto row = [](const char *name, const QByteArray &message, Kind kind,
                        Failure failure = Failure::none) {
        QTest::newRow(name) << message << kind << failure;
    };
    row("empty", QByteArray(), Kind::ignored);
    // These characters take two or three bytes each, so trimming has to work on whole characters
    // and not on single bytes.
    row("spaces, NBSP, ideographic space, BOM",
        QByteArray(" \t\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF\xE2\x80\xA8\n"), Kind::ignored);
    row("object", QByteArray("{\"mode\":\"left\"}"), Kind::object);
    row("object after BOM", QByteArray("\xEF\xBB\xBF{}"), Kind::object);
    row("object inside multi-byte spaces", QByteArray("\xE2\x80\x83\xC2\x85{}\xE2\x81\x9F\xC2\xA0"),
        Kind::object);
    row("text in a string", QByteArray("{\"mode\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}"),
        Kind::object);
    row("array", QByteArray("[]"), Kind::failure, Failure::notObject);
    row("null", QByteArray(" null "), Kind::failure, Failure::notObject);
    row("string", QByteArray("\"x\""), Kind::failure, Failure::notObject);
    // C0 AF spells "/" in two bytes where one is enough; UTF-8 forbids such longer forms.
    row("overlong encoding", QByteArray("{\"a\":\"\xC0\xAF\"}"), Kind::failure,
        Failure::invalidUtf8);
    row("overlong NUL", QByteArray("\xC0\x80"), Kind::failure, Failure::invalidUtf8);
    // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 may not encode.
    row("encoded surrogate", QByteArray("{\"a\":\"\xED\xA0\x80\"}"), Kind::failure,
        Failure::invalidUtf8);
    // F4 90 80 80 would decode to U+110000, one past the last code point.
    row("beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), Kind::failure, Failure::invalidUtf8);
    // E2 opens a three-byte sequence and only two bytes are there. The complete `{}` in front does
    // not save the message.
    row("truncated sequence", QByteArray("{}\xE2\x82"), Kind::failure, Failure::invalidUtf8);
    row("lone continuation byte", QByteArray("\x80{}"), Kind::failure, Failure::invalidUtf8);
    row("invalid byte", QByteArray("{\"a\":\"\xFF\"}"), Kind::failure, Failure::invalidUtf8);
    // E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence, and the quote after it
    // cannot continue one.
    row("Latin-1 text", QByteArray("{\"mode\":\"caf\xE9\"}"), Kind::failure, Failure::invalidUtf8);
    // Bad encoding is reported even where the rest is blank, so this message is a failure and not
    // ignored.
    row("invalid byte in white space", QByteArray("  \xFF  "), Kind::failure, Failure::invalidUtf8);
    row("NUL bytes", QByteArray("{}\0\0", 4), Kind::failure, Failure::syntaxError);
    // The parser takes raw control characters inside strings; such a key is simply unknown.
    row("NUL inside a key", QByteArray("{\"a\0\":1}", 8), Kind::object);
    row("syntax error", QByteArray("{\"p\":}"), Kind::failure, Failure::syntaxError);
}

void FrameDecoderTest::binaryMessages()
{
    QFETCH(QByteArray, message);
    const FrameDecodeResult result = decodeBinaryMessage(message, english);
    QTEST(result.kind(), "kind");
    QTEST(result.failure(), "failure");
    QCOMPARE(result.error().isEmpty(), !result.isFailure());
}

void FrameDecoderTest::notAnObjectUsesTheCatalogText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("en") << QLocale(QLocale::English);
    QTest::newRow("es") << QLocale(QLocale::Spanish);
    QTest::newRow("fr") << QLocale(QLocale::French);
}

void FrameDecoderTest::notAnObjectUsesTheCatalogText()
{
    QFETCH(QLocale, locale);
    const AppLocalizations localizations(locale);
    const QString expected = localizations.text(QStringLiteral("invalid_json"));
    // Rules out an empty text or the bare key as the expected value; otherwise the comparisons
    // below could pass without any real translation.
    QVERIFY(!expected.isEmpty() && expected != QStringLiteral("invalid_json"));
    for (const QString &message : {QStringLiteral("[1]"), QStringLiteral("\"x\""),
                                   QStringLiteral("3.5"), QStringLiteral("false")}) {
        QCOMPARE(decodeTextMessage(message, localizations).error(), expected);
        // Both entry points must give the same catalogue text for the same message.
        QCOMPARE(decodeBinaryMessage(message.toUtf8(), localizations).error(), expected);
    }
    if (locale.language() == QLocale::English)
        QCOMPARE(expected, QStringLiteral("JSON must be an object."));
}

void FrameDecoderTest::syntaxErrorsAreDescribed()
{
    const FrameDecodeResult syntax = decodeTextMessage(QStringLiteral("{\"p\":[1,}"), english);
    QVERIFY(syntax.error().contains(QStringLiteral("JSON")));
    // The message is nine bytes long, and the closing brace that breaks the array is the ninth.
    QVERIFY2(syntax.error().contains(QStringLiteral("at byte 9")), qPrintable(syntax.error()));

    const FrameDecodeResult utf8 = decodeBinaryMessage(QByteArray("{\xFF}"), english);
    QVERIFY(utf8.error().contains(QStringLiteral("UTF-8")));

    // Twenty blanks would be ignored under the default cap. With a cap of 10 they fail, and the
    // text must name both the actual size and the limit.
    const FrameDecodeResult large = decodeTextMessage(QString(20, QLatin1Char(' ')), english, 10);
    QCOMPARE(large.failure(), Failure::tooLarge);
    QVERIFY(large.error().contains(QStringLiteral("20")));
    QVERIFY(large.error().contains(QStringLiteral("10")));
}

void FrameDecoderTest::sizeCapCountsUtf8Bytes()
{
    QCOMPARE(maxFrameMessageBytes, 1024 * 1024);

    const QString tenBytes = QStringLiteral("{\"a\":\"12\"}");
    // The cap is inclusive: ten bytes pass a cap of 10 and fail a cap of 9.
    QCOMPARE(decodeTextMessage(tenBytes, english, 10).kind(), Kind::object);
    QCOMPARE(decodeBinaryMessage(tenBytes.toUtf8(), english, 10).kind(), Kind::object);
    QCOMPARE(decodeTextMessage(tenBytes, english, 9).failure(), Failure::tooLarge);
    QCOMPARE(decodeBinaryMessage(tenBytes.toUtf8(), english, 9).failure(), Failure::tooLarge);

    // Ten characters, but "é" takes two bytes: 12 bytes of UTF-8.
    const QString accented = QStringLiteral("{\"a\":\"\u00E9\u00E9\"}");
    QCOMPARE(accented.size(), 10);
    QCOMPARE(decodeTextMessage(accented, english, 12).kind(), Kind::object);
    // A count of characters would see 10 and let this through.
    QCOMPARE(decodeTextMessage(accented, english, 11).failure(), Failure::tooLarge);

    // A blank message above the cap is refused before it is looked at.
    QCOMPARE(decodeBinaryMessage(QByteArray(11, ' '), english, 10).failure(), Failure::tooLarge);

    // The wrapping adds eight bytes to the filler, so the message is 1,048,584 bytes against a
    // default cap of 1,048,576.
    const QByteArray overDefault = "{\"a\":\"" + QByteArray(maxFrameMessageBytes, 'x') + "\"}";
    QCOMPARE(decodeBinaryMessage(overDefault, english).failure(), Failure::tooLarge);
    QCOMPARE(decodeTextMessage(QString::fromLatin1(overDefault), english).failure(),
             Failure::tooLarge);
}

void FrameDecoderTest::decodedObjectKeepsItsContent()
{
    // Leading BOM and space and trailing line break are stripped, while the two-byte "é" inside
    // the string has to survive.
    const FrameDecodeResult result = decodeBinaryMessage(
            QByteArray("\xEF\xBB\xBF {\"mode\":\"caf\xC3\xA9\",\"n\":[1,2]}\r\n"), english);
    QVERIFY(result.isObject());
    QCOMPARE(result.object().value(QStringLiteral("mode")).toString(), QStringLiteral("caf\u00E9"));
    QCOMPARE(result.object().value(QStringLiteral("n")).toArray(), QJsonArray({1, 2}));
}

void FrameDecoderTest::telemetryFrameBytesBecomeAReading()
{
    QJsonArray pressures;
    // The values rise with the index up to 63 * 64 = 4032, which stays below 4095 and makes the
    // last cell the single highest.
    for (int i = 0; i < 64; ++i)
        pressures.append(i * 64);
    const QJsonObject frame{
            {QStringLiteral("p"), pressures},
            {QStringLiteral("t"), QJsonArray{36.5, 36.7, 37.9, 36.1, 35.8, 24.2}},
            {QStringLiteral("ntc"), QJsonArray{QJsonObject{{QStringLiteral("valid"), true}},
                                               QJsonObject{{QStringLiteral("valid"), false}}}},
            {QStringLiteral("status"),
             QJsonObject{{QStringLiteral("mock"), true},
                         {QStringLiteral("mode"), QStringLiteral("rolling")}}}};
    // Indented output puts line breaks and spaces between the tokens, unlike the compact rows
    // above.
    const QByteArray bytes = QJsonDocument(frame).toJson(QJsonDocument::Indented);

    const FrameDecodeResult result = decodeBinaryMessage(bytes, english);
    QVERIFY(result.isObject());
    QVERIFY(isTelemetryPayload(result.object()));
    QCOMPARE(sourceMetadataFromFrame(result.object()),
             (SourceMetadata{true, QStringLiteral("rolling")}));
    const Timestamp decodedAt{std::chrono::seconds(1'765'000'000)};
    const MatReading reading = MatReading::fromJson(result.object(), decodedAt);
    QCOMPARE(reading.pressures().at(63), 4032);
    QCOMPARE(reading.hotspotIndex(), 63);
    QCOMPARE(reading.temperatures().at(2), 37.9);
    // The frame describes two sensors only; the four without an entry count as valid.
    QCOMPARE(reading.ntcValid(), QList<bool>({true, false, true, true, true, true}));
    // Only 37.9 stands out among the temperatures, and one sensor is counted.
    QCOMPARE(reading.clinicalHyperemiaCount(), 1);
    QVERIFY(reading.timestamp() == decodedAt);
    // The frame's `mock` flag ends up in the source metadata; it does not mark the reading as
    // simulated.
    QVERIFY(!reading.isSimulated());
}

void FrameDecoderTest::mutatedFramesAreHandled()
{
    // Random damage to a real frame (bytes replaced, dropped or duplicated) must always end in a
    // clean verdict, and an object must always give a full reading. Run under the sanitizers this
    // also catches out-of-bounds reads in the trimming and the element readers.
    const QByteArray original
            = R"({"p":[0,12,"0x10"," 7 ",4095.5,-3],"t":[36.6,"NaN",null,"1e400"],)"
              R"("ntc":[{"valid":1},{"valid":"x"},3],"status":{"mock":true,"mode":"left"}})";
    static const char alphabetBytes[]
            = "{}[]\",:.-+0123456789eExtrufalsn \t\xC2\xA0\xEF\xBB\xBF\xFF\x80";
    // Subtracting one leaves out the terminating NUL, so the damage uses only the listed bytes.
    const QByteArray alphabet(alphabetBytes, sizeof(alphabetBytes) - 1);
    // With a fixed seed `std::mt19937` yields the same sequence on every run, so a failing round
    // can be repeated.
    std::mt19937 random(20261214);
    int objects = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray message = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        // Removals can empty the message; stopping then avoids taking a remainder by zero below.
        for (int edit = 0; edit < edits && !message.isEmpty(); ++edit) {
            const qsizetype at = static_cast<qsizetype>(random() % message.size());
            switch (random() % 3) {
            case 0:
                message[at] = alphabet[static_cast<qsizetype>(random() % alphabet.size())];
                break;
            case 1:
                // The length may reach past the end, in which case Qt removes only what is left.
                message.remove(at, 1 + static_cast<qsizetype>(random() % 8));
                break;
            default:
                message.insert(at, message.mid(at, 1 + static_cast<qsizetype>(random() % 8)));
                break;
            }
        }
        const FrameDecodeResult binary = decodeBinaryMessage(message, english);
        QCOMPARE(binary.error().isEmpty(), !binary.isFailure());
        // `fromUtf8` replaces invalid bytes with U+FFFD, so the text path may accept a message
        // that the binary path refuses. The two verdicts are therefore not compared with each
        // other.
        const FrameDecodeResult text = decodeTextMessage(QString::fromUtf8(message), english);
        QCOMPARE(text.error().isEmpty(), !text.isFailure());
        if (binary.isObject()) {
            ++objects;
            // The result is dropped on purpose: the call only has to cope with whatever object
            // came out.
            sourceMetadataFromFrame(binary.object());
            const MatReading reading = MatReading::fromJson(binary.object());
            // The undamaged frame carries six pressures and four temperatures, so full sizes show
            // that missing elements are filled in.
            QCOMPARE(reading.pressures().size(), 64);
            QCOMPARE(reading.temperatures().size(), 6);
            QCOMPARE(reading.ntcValid().size(), 6);
            // The source holds -3, which is below the range, so cells have to be brought within 0
            // to 4095.
            for (const int cell : reading.pressures())
                QVERIFY(cell >= 0 && cell <= 4095);
        }
    }
    // Without a single decoded object the checks inside the loop would have passed without
    // running.
    QVERIFY(objects > 0);
}

void FrameDecoderTest::telemetryPayload_data()
{
    QTest::addColumn<QJsonObject>("frame");
    QTest::addColumn<bool>("telemetry");

    const QString p = QStringLiteral("p");
    const QString t = QStringLiteral("t");
    QTest::newRow("empty object") << QJsonObject{} << false;
    // Only the type of `p` and `t` counts; their length and content are not looked at here.
    QTest::newRow("both empty arrays") << QJsonObject{{p, QJsonArray{}}, {t, QJsonArray{}}} << true;
    QTest::newRow("p without t") << QJsonObject{{p, QJsonArray{1, 2}}} << false;
    QTest::newRow("t without p") << QJsonObject{{t, QJsonArray{36.0}}} << false;
    QTest::newRow("t not an array")
            << QJsonObject{{p, QJsonArray{}}, {t, QStringLiteral("[]")}} << false;
    QTest::newRow("p null") << QJsonObject{{p, QJsonValue::Null}, {t, QJsonArray{}}} << false;
    QTest::newRow("ntc is irrelevant")
            << QJsonObject{{p, QJsonArray{}}, {t, QJsonArray{}}, {QStringLiteral("ntc"), 1}}
            << true;
    QTest::newRow("upper-case keys")
            << QJsonObject{{QStringLiteral("P"), QJsonArray{}}, {QStringLiteral("T"), QJsonArray{}}}
            << false;
}

void FrameDecoderTest::telemetryPayload()
{
    QFETCH(QJsonObject, frame);
    QTEST(isTelemetryPayload(frame), "telemetry");
}

void FrameDecoderTest::sourceMetadata_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("mock");
    QTest::addColumn<bool>("hasMode");
    QTest::addColumn<QString>("mode");

    // The JSON text doubles as the row name, so a failure shows its input directly.
    const auto row = [](const char *json, bool mock, bool hasMode = false,
                        const QString &mode = QString()) {
        QTest::newRow(json) << QByteArray(json) << mock << hasMode << mode;
    };
    row("{}", false);
    row(R"({"status":{"mock":true,"mode":"left"}})", true, true, QStringLiteral("left"));
    // Only the JSON value `true` sets the flag; the string "true" and the number 1 do not.
    row(R"({"status":{"mock":"true","mode":"left"}})", false, true, QStringLiteral("left"));
    row(R"({"status":{"mock":1}})", false);
    row(R"({"status":{"mock":false,"mode":"rolling"}})", false, true, QStringLiteral("rolling"));
    // Once `status` is an object, the mode comes from there alone. A missing or null mode inside
    // it does not fall back to the top level.
    row(R"({"status":{"mock":true},"mode":"left"})", true);
    row(R"({"status":{"mock":true,"mode":null},"mode":"left"})", true);
    // When `status` is a string, null or an array, the top-level mode is used and the flag stays
    // false.
    row(R"({"status":"mock","mode":"left"})", false, true, QStringLiteral("left"));
    row(R"({"status":null,"mode":"left"})", false, true, QStringLiteral("left"));
    row(R"({"status":[{"mock":true}],"mode":"left"})", false, true, QStringLiteral("left"));
    row(R"({"mode":null})", false);
    // An empty string is still a mode, unlike null, which counts as none.
    row(R"({"mode":""})", false, true, QString());
    row(R"({"mode":"Hotspot "})", false, true, QStringLiteral("Hotspot "));
    // Other types become text: numbers and booleans as written, objects and arrays as compact
    // JSON.
    row(R"({"mode":5})", false, true, QStringLiteral("5"));
    row(R"({"mode":2.5})", false, true, QStringLiteral("2.5"));
    row(R"({"mode":true})", false, true, QStringLiteral("true"));
    row(R"({"status":{"mock":true,"mode":{"name":"left"}}})", true, true,
        QStringLiteral("{\"name\":\"left\"}"));
    row(R"({"mode":[1,"x"]})", false, true, QStringLiteral("[1,\"x\"]"));
    row(R"({"p":[],"t":[]})", false);
}

void FrameDecoderTest::sourceMetadata()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasMode);
    QFETCH(QString, mode);
    // Parses with Qt directly, so these rows do not depend on the decoder.
    const SourceMetadata metadata = sourceMetadataFromFrame(QJsonDocument::fromJson(json).object());
    QTEST(metadata.mock, "mock");
    QCOMPARE(metadata.mode.has_value(), hasMode);
    // Reading an empty optional is undefined, so the value is compared only when a mode is
    // expected; the check above has already confirmed it is there.
    if (hasMode)
        QCOMPARE(*metadata.mode, mode);
}

void FrameDecoderTest::sourceMetadataEquality()
{
    QVERIFY((SourceMetadata{} == SourceMetadata{false, std::nullopt}));
    QVERIFY((SourceMetadata{true, QStringLiteral("left")}
             == SourceMetadata{true, QStringLiteral("left")}));
    QVERIFY((SourceMetadata{true, QStringLiteral("left")}
             != SourceMetadata{false, QStringLiteral("left")}));
    // An empty mode and no mode must stay unequal, in line with the empty-string row in the table.
    QVERIFY((SourceMetadata{false, QString()} != SourceMetadata{false, std::nullopt}));
    QVERIFY((SourceMetadata{false, QStringLiteral("Left")}
             != SourceMetadata{false, QStringLiteral("left")}));
}

QTEST_GUILESS_MAIN(FrameDecoderTest)
#include "frame_decoder_test.moc"
