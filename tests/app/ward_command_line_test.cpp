// The ward's options on the command line: what is refused (status 2, with the reason in the
// user's language), and how the line's values win over the stored ones for one run.

#include "app/ward_command_line.h"

#include <QTest>

namespace {

// The program name is put in front because the parser skips the first argument, as in argv. The
// caller supplies the parser and can go on reading options from it afterwards. The language is
// fixed to English, so messages can be compared word for word.
CommandLineOutcome parse(const QStringList &arguments, QCommandLineParser &parser)
{
    CommandLineContext context;
    context.version = QStringLiteral("1.0");
    context.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
    context.defaultDataDir = QStringLiteral("/tmp/varnelo");
    return parseCommandLine(QStringList{QStringLiteral("varnelo")} + arguments,
                            AppLocalizations(QLocale(QLocale::English)), context,
                            {wardCommandLine()}, parser);
}

} // namespace

// The refusals come out of parsing alone. The tests with a stored ward parse the line first and
// then lay it over the stored values, since a fault in those is found at that second step.
class WardCommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("ward id with a slash")
            << QStringList{"--ward-id", "ward/1"}
            << "Invalid ward ID: \"ward/1\". Use 1 to 32 letters, digits, _ or -.";
        // 33 letters are one more than the 32 allowed, and the message repeats the whole value.
        QTest::newRow("bed id too long")
            << QStringList{"--bed", QString(33, QLatin1Char('b'))}
            << QStringLiteral("Invalid bed ID: \"%1\". Use 1 to 32 letters, digits, _ or -.")
                   .arg(QString(33, QLatin1Char('b')));
        // An empty value counts as given and is refused, instead of passing for an option left
        // out.
        QTest::newRow("bed id empty")
            << QStringList{"--bed", ""}
            << "Invalid bed ID: \"\". Use 1 to 32 letters, digits, _ or -.";
        QTest::newRow("plain text to another computer")
            << QStringList{"--ward", "mqtt://10.0.0.5:1883"}
            << "The ward address \"mqtt://10.0.0.5:1883\" would send patient data in the clear. "
               "Use mqtts:// for any broker other than this computer.";
        QTest::newRow("not an mqtt address")
            << QStringList{"--ward", "https://broker"}
            << "Invalid ward address: \"https://broker\". Give mqtts://HOST:PORT.";
        // 0 lies just below the permitted range of 1 to 600.
        QTest::newRow("turn hold zero")
            << QStringList{"--turn-hold", "0"}
            << "Invalid value for --turn-hold: \"0\". Give 1 to 600 seconds.";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QCommandLineParser parser;
        const CommandLineOutcome outcome = parse(arguments, parser);
        QCOMPARE(outcome.action, CommandLineOutcome::Action::fail);
        QCOMPARE(outcome.exitCode(), 2);
        // Followed by the pointer to --help that every usage error gets.
        QVERIFY2(outcome.text.startsWith(message + QLatin1Char(' ')), qPrintable(outcome.text));
    }

    void theLineWinsForOneRun()
    {
        WardConfig stored;
        // A result that tests true would be a problem, so the negation checks that the address was
        // accepted.
        QVERIFY(!applyWardUrl(QStringLiteral("mqtts://broker.ward3.example:8883"), stored));
        stored.wardId = QStringLiteral("ward3");
        stored.bedId = QStringLiteral("bed7");
        stored.caFile = QStringLiteral("/etc/varnelo/ca.crt");
        stored.certFile = QStringLiteral("/etc/varnelo/bed7.crt");
        stored.keyFile = QStringLiteral("/etc/varnelo/bed7.key");

        QCommandLineParser parser;
        const CommandLineOutcome outcome
            = parse({"--ward", "mqtts://127.0.0.1:18883", "--bed", "bed1", "--bed-label", "Room 4",
                     "--ward-user", "bed1", "--ward-password-file", "/run/pw", "--turn-hold", "2"},
                    parser);
        QCOMPARE(outcome.action, CommandLineOutcome::Action::run);
        // The stored config is the base and the options given replace fields in it. bed1 takes the
        // place of bed7, while the ward ID and the CA file, absent from the line, stay as stored.
        // The address is split into host, port 18883 and the TLS flag that mqtts sets.
        const WardConfig config = wardConfigFromLine(parser, stored);
        QCOMPARE(config.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(config.port, quint16(18883));
        QVERIFY(config.tls);
        QCOMPARE(config.wardId, QStringLiteral("ward3"));
        QCOMPARE(config.bedId, QStringLiteral("bed1"));
        QCOMPARE(config.bedLabel, QStringLiteral("Room 4"));
        QCOMPARE(config.caFile, QStringLiteral("/etc/varnelo/ca.crt"));
        // A user name from the line never pairs with the stored certificate.
        QVERIFY(config.certFile.isEmpty());
        QVERIFY(config.keyFile.isEmpty());
        QCOMPARE(config.user, QStringLiteral("bed1"));
        QCOMPARE(config.passwordFile, QStringLiteral("/run/pw"));
        // The option is given in seconds, so "2" becomes 2000 ms.
        QCOMPARE(turnHoldFromLine(parser), std::chrono::milliseconds(2000));
    }

    // The stored settings with the line over them: which problem ends a start, and whose it is.
    void wardChoiceFromSettingsAndLine_data()
    {
        QTest::addColumn<QString>("storedUrl");
        QTest::addColumn<QStringList>("line");
        // The two flags are independent. fromLine is true with a lone --bed, even when the address
        // at fault is the stored one and no ward can be enabled.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("fromLine");
        QTest::addColumn<int>("problem"); // -1: none, else a WardConfigError
        QTest::newRow("nothing stored, nothing given") << QString() << QStringList() << false
                                                       << false << -1;
        QTest::newRow("stored plain loopback broker") << QStringLiteral("mqtt://127.0.0.1:1883")
                                                      << QStringList() << true << false << -1;
        QTest::newRow("stored address does not read")
            << QStringLiteral("mqtts//broker") << QStringList() << false << false
            << int(WardConfigError::badUrl);
        QTest::newRow("stored plain address off this computer")
            << QStringLiteral("mqtt://broker.ward3.example") << QStringList() << false << false
            << int(WardConfigError::plainNotLoopback);
        // A new address removes the stored problem, while --bed in the next row leaves it in
        // force.
        QTest::newRow("the line's address replaces a stored one that does not read")
            << QStringLiteral("mqtts//broker") << QStringList{"--ward", "mqtt://127.0.0.1:1884"}
            << true << true << -1;
        QTest::newRow("a line option over a stored address that does not read")
            << QStringLiteral("mqtts//broker") << QStringList{"--bed", "bed2"} << false << true
            << int(WardConfigError::badUrl);
        QTest::newRow("the line's bed over a usable stored ward")
            << QStringLiteral("mqtt://127.0.0.1:1883") << QStringList{"--bed", "bed2"} << true
            << true << -1;
    }

    void wardChoiceFromSettingsAndLine()
    {
        QFETCH(QString, storedUrl);
        QFETCH(QStringList, line);
        QFETCH(bool, enabled);
        QFETCH(bool, fromLine);
        QFETCH(int, problem);

        WardSettings stored;
        stored.url = storedUrl;
        // The IDs are set in every row, also in the one without an address, so there it is the
        // empty URL that leaves the ward off and not a missing ID.
        stored.wardId = QStringLiteral("ward3");
        stored.bedId = QStringLiteral("bed7");
        QCommandLineParser parser;
        // The line has to be parsed before wardChoice() reads the parser. Parsing succeeds in
        // every row: a bad stored address is no refusal here but comes out as choice.problem.
        QCOMPARE(parse(line, parser).action, CommandLineOutcome::Action::run);

        const WardChoice choice = wardChoice(parser, stored);
        QCOMPARE(choice.isEnabled(), enabled);
        QCOMPARE(choice.fromLine, fromLine);
        QCOMPARE(choice.problem ? int(choice.problem->error) : -1, problem);
        // The bed is compared where a ward is enabled: bed2 if the line names it, else the stored
        // bed7.
        if (enabled)
            QCOMPARE(choice.config.bedId,
                     line.contains(QStringLiteral("--bed")) ? QStringLiteral("bed2")
                                                            : QStringLiteral("bed7"));
    }

    void headlessIsSeenBeforeAnyApplicationExists()
    {
        const char *withFlag[] = {"varnelo", "--lang", "en", "--headless"};
        const char *afterDashes[] = {"varnelo", "--", "--headless"};
        const char *without[] = {"varnelo", "--simulate"};
        // The counts are passed by hand and must match the arrays. The flag is found after another
        // option and its value, but behind a bare "--" the same word is a plain argument and does
        // not count.
        QVERIFY(wantsHeadless(4, const_cast<char **>(withFlag)));
        QVERIFY(!wantsHeadless(3, const_cast<char **>(afterDashes)));
        QVERIFY(!wantsHeadless(2, const_cast<char **>(without)));
    }
};

// These tests need no widgets, so a main function without a GUI application is enough and no
// display is required.
QTEST_GUILESS_MAIN(WardCommandLineTest)
#include "ward_command_line_test.moc"
