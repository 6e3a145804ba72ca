// The station's reader of the ward's messages: what JSON it takes and refuses, escapes decoded,
// duplicated keys refused, and its times read exactly as QDateTime's ISO reader reads them.

#include "services/ward/ward_json.h"

#include <QTest>

class WardJsonTest final : public QObject
{
    Q_OBJECT

private slots:
    void acceptsJsonOnly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("an object, spaces around")
            << QByteArray(" {\"a\" : [1, -2.5e3, true, null]}\n") << true;
        QTest::newRow("empty object and array") << QByteArray(R"({"a":{},"b":[]})") << true;
        QTest::newRow("truncated object") << QByteArray("{\"a\":1") << false;
        QTest::newRow("truncated string") << QByteArray("{\"a\":\"bed") << false;
        QTest::newRow("truncated escape") << QByteArray("{\"a\":\"\\u00") << false;
        QTest::newRow("truncated literal") << QByteArray("{\"a\":tru") << false;
        QTest::newRow("garbage after the value") << QByteArray(R"({"a":1}x)") << false;
        QTest::newRow("two values") << QByteArray(R"({"a":1}{"a":1})") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
        QTest::newRow("a key that is not a string") << QByteArray(R"({a:1})") << false;
        QTest::newRow("leading zero") << QByteArray(R"({"a":01})") << false;
        QTest::newRow("no digit before the point") << QByteArray(R"({"a":.5})") << false;
        QTest::newRow("no digit after the point") << QByteArray(R"({"a":5.})") << false;
        QTest::newRow("NaN") << QByteArray(R"({"a":NaN})") << false;
        QTest::newRow("a number too large for a double") << QByteArray(R"({"a":1e400})") << false;
        QTest::newRow("a number too small, would read as 0")
            << QByteArray(R"({"a":1e-400})") << false;
        QTest::newRow("the largest integer of a double")
            << QByteArray(R"({"a":9007199254740992})") << true;
        QTest::newRow("a control character in a string") << QByteArray("{\"a\":\"x\ty\"}") << false;
        QTest::newRow("an unknown escape") << QByteArray(R"({"a":"\x41"})") << false;
        QTest::newRow("UTF-8 text")
            << QByteArray("{\"a\":\"Cama 3 \xc3\xa9 \xf0\x9f\x98\x80\"}") << true;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xc3\x28\"}") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xc0\xaf\"}") << false;
        QTest::newRow("a surrogate written in UTF-8")
            << QByteArray("{\"a\":\"\xed\xa0\x80\"}") << false;
        QTest::newRow("a surrogate pair escaped") << QByteArray(R"({"a":"\ud83d\ude00"})") << true;
        QTest::newRow("a lone high surrogate") << QByteArray(R"({"a":"\ud83d"})") << false;
        QTest::newRow("a lone low surrogate") << QByteArray(R"({"a":"\ude00x"})") << false;
        QTest::newRow("a key twice") << QByteArray(R"({"a":1,"b":2,"a":1})") << false;
        QTest::newRow("a key twice in an inner object")
            << QByteArray(R"({"care":{"state":"overdue","state":"on_schedule"}})") << false;
        QTest::newRow("a key twice, once escaped") << QByteArray(R"({"a":1,"\u0061":2})") << false;
        QTest::newRow("one key in two objects")
            << QByteArray(R"({"a":{"a":1},"b":{"a":2}})") << true;
        QTest::newRow("nested as deep as allowed")
            << QByteArray(WardJson::maxDepth, '[') + QByteArray(WardJson::maxDepth, ']') << true;
        QTest::newRow("nested deeper")
            << QByteArray(WardJson::maxDepth + 1, '[') + QByteArray(WardJson::maxDepth + 1, ']')
            << false;
        QTest::newRow("empty text") << QByteArray() << false;
    }
    void acceptsJsonOnly()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(WardJson(text).isValid(), valid);
    }

    void manyKeysStillCheckedForDuplicates()
    {
        // Past the size compared pairwise, the keys are sorted: the same rule holds.
        QByteArray text = "{";
        for (int i = 0; i < 100; ++i)
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        QVERIFY(WardJson(text + "\"end\":0}").isValid());
        QVERIFY(!WardJson(text + "\"k57\":0}").isValid());
    }

    void readsMembersAndDecodesEscapes()
    {
        // The reader keeps a view of the text, which must outlive it.
        const QByteArray text("{\"n\":-12.5,\"b\":false,"
                              "\"s\":\"\\\"A\\\" \\\\ \\/ \\b\\f\\n\\r\\t \\u00e9 \\ud83d\\ude00\","
                              "\"plain\":\"bed1\",\"\\u006b\":[1,{\"x\":2},3]}");
        const WardJson json(text);
        QVERIFY(json.isValid());
        int cursor = WardJson::none;
        const int root = json.root();
        // In any order: the cursor only shortens the search.
        const int s = json.member(root, "s", cursor);
        QCOMPARE(json.string(s), QStringLiteral("\"A\" \\ / \b\f\n\r\t \u00e9 \U0001F600"));
        QVERIFY(!json.plainString(s));
        QCOMPARE(json.number(json.member(root, "n", cursor)), -12.5);
        QCOMPARE(json.kind(json.member(root, "b", cursor)), WardJson::Kind::boolean);
        QCOMPARE(*json.plainString(json.member(root, "plain", cursor)), std::string_view("bed1"));
        QCOMPARE(json.member(root, "missing", cursor), WardJson::none);
        const int array = json.member(root, "k", cursor);
        QCOMPARE(json.count(array), 3);
        const int second = json.after(json.first(array));
        QCOMPARE(json.kind(second), WardJson::Kind::object);
        QCOMPARE(json.number(json.after(second)), 3.0);
    }

    void timesReadAsQDateTimeReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("the bedside's form") << QByteArray("2026-01-01T09:16:40.250+01:00");
        QTest::newRow("west of UTC, half hours") << QByteArray("2026-06-30T23:59:59.999-03:30");
        QTest::newRow("offset zero") << QByteArray("2026-01-01T00:00:00.000+00:00");
        QTest::newRow("furthest offset") << QByteArray("2026-01-01T00:00:00.000+14:00");
        QTest::newRow("beyond the furthest offset") << QByteArray("2026-01-01T00:00:00.000+15:00");
        QTest::newRow("offset minutes out of range") << QByteArray("2026-01-01T00:00:00.000+01:60");
        QTest::newRow("leap day") << QByteArray("2028-02-29T12:00:00.000+01:00");
        QTest::newRow("no leap day") << QByteArray("2026-02-29T12:00:00.000+01:00");
        QTest::newRow("a century without a leap day")
            << QByteArray("2100-02-29T12:00:00.000+01:00");
        QTest::newRow("April 31st") << QByteArray("2026-04-31T12:00:00.000+01:00");
        QTest::newRow("month 13") << QByteArray("2026-13-01T12:00:00.000+01:00");
        QTest::newRow("hour 24") << QByteArray("2026-01-01T24:00:00.000+01:00");
        QTest::newRow("leap second") << QByteArray("2026-12-31T23:59:60.000+00:00");
        QTest::newRow("UTC as Z") << QByteArray("2026-01-01T09:16:40.250Z");
        QTest::newRow("without milliseconds") << QByteArray("2026-01-01T09:16:40+01:00");
        QTest::newRow("offset without a colon") << QByteArray("2026-01-01T09:16:40.250+0100");
        QTest::newRow("without an offset") << QByteArray("2026-01-01T09:16:40.250");
        QTest::newRow("year 1") << QByteArray("0001-01-01T00:00:00.000+00:00");
        QTest::newRow("a letter for a figure") << QByteArray("2026-01-0xT09:16:40.250+01:00");
    }
    void timesReadAsQDateTimeReadsThem()
    {
        QFETCH(QByteArray, text);
        const QDateTime expected
            = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        const QDateTime read = wardParseTime(std::string_view(text.constData(), text.size()));
        QCOMPARE(read.isValid(), expected.isValid());
        if (!expected.isValid())
            return;
        QCOMPARE(read.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(read.timeSpec(), expected.timeSpec());
        QCOMPARE(read.offsetFromUtc(), expected.offsetFromUtc());
    }
};

QTEST_GUILESS_MAIN(WardJsonTest)
#include "ward_json_test.moc"
