/*
 * Exercises the parsing of the program's arguments from raw strings to an outcome: run with
 * options, fail with a message, or show help or the version. Most tests go through one helper that
 * supplies a fixed context and a fresh parser, then check the action and either the options or the
 * text. Further tests cover translated help and errors, options added by an extension, and the
 * early read of language and data folder. No state passes from one test to the next.
 */
#include "app/command_line.h"

#include <QTest>

// Lets the enum travel in a QVariant, which the "action" column and its QFETCH rely on. It has to
// stay at global scope and ahead of their use.
Q_DECLARE_METATYPE(CommandLineOutcome::Action)

namespace {

// Shared by the context and the blank-url row, so those two cannot drift apart. The Spanish help
// row spells the same address out and must be changed along with it.
const QString defaultUrl = QStringLiteral("ws://127.0.0.1:9");

// Fixed values keep the expected texts the same on every machine: the version line and the
// defaults quoted in the Spanish help come from here.
CommandLineContext context()
{
    CommandLineContext c;
    c.version = QStringLiteral("1.2");
    c.defaultSocketUrl = defaultUrl;
    c.defaultDataDir = QStringLiteral("/home/nurse/.local/share/Varnelo");
    return c;
}

// Puts the program name in front, since Qt's parser takes the first string as that and not as an
// argument. The parser dies with the call, so a test that wants to read an extension's value
// afterwards must call parseCommandLine with a parser of its own.
CommandLineOutcome parse(const QStringList &arguments,
                         const QString &language = QStringLiteral("es"),
                         const QList<CommandLineExtension> &extensions = {})
{
    QCommandLineParser parser;
    return parseCommandLine(QStringList{QStringLiteral("varnelo")} + arguments,
                            AppLocalizations(QLocale(language)), context(), extensions, parser);
}

} // namespace

// Qt Test runs the private slots, and a slot with the _data suffix supplies the rows for the slot
// of the same name, so the two must be renamed together.
class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void valuesAndErrors_data();
    void valuesAndErrors();
    void helpIsInTheRequestedLanguage_data();
    void helpIsInTheRequestedLanguage();
    void extensionsAddOptionsAndChecks();
    void hintsAreReadBeforeTheFullParse();
};

void CommandLineTest::valuesAndErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineOutcome::Action>("action");
    // For a run: "field=value" facts; for a failure: words the message must contain.
    QTest::addColumn<QStringList>("expected");
    using A = CommandLineOutcome::Action;

    // An empty right-hand side stands for an option that was not given: the optional is unset and
    // reads back as an empty string. Facts left out of a row, here dir and reset, are not checked.
    QTest::newRow("nothing: stored settings rule")
        << QStringList{} << A::run << QStringList{"url=", "lang=", "posture=", "simulate=0"};
    QTest::newRow("everything") << QStringList{"--url",      "ws://127.0.0.1:8181",
                                               "--lang",     "fr",
                                               "--posture",  "seated",
                                               "--simulate", "--data-dir",
                                               "/tmp/x",     "--reset-settings"}
                                << A::run << QStringList{"url=ws://127.0.0.1:8181",
                                                         "lang=fr",
                                                         "posture=seated",
                                                         "simulate=1",
                                                         "dir=/tmp/x",
                                                         "reset=1"};
    QTest::newRow("--opt=value form, supine")
        << QStringList{"--url=127.0.0.1:8181", "--posture=supine"} << A::run
        << QStringList{"url=ws://127.0.0.1:8181", "posture=supine"};
    QTest::newRow("url: prefix added and blanks trimmed like the field")
        << QStringList{"--url", "  wss://mat.local:81/x  "} << A::run
        << QStringList{"url=wss://mat.local:81/x"};
    QTest::newRow("url: blank means the default like the field")
        << QStringList{"--url", ""} << A::run << QStringList{"url=" + defaultUrl};
    QTest::newRow("url: no host") << QStringList{"--url", "ws://"} << A::fail
                                  << QStringList{"--url", "ws://"};
    QTest::newRow("url: space in the host")
        << QStringList{"--url", "ws://bed 3"} << A::fail << QStringList{"--url", "ws://bed 3"};
    QTest::newRow("url: missing value")
        << QStringList{"--url"} << A::fail << QStringList{"--url", "--help"};
    // The message has to quote the rejected value and list the accepted codes, in this order and
    // punctuation.
    QTest::newRow("lang: unsupported")
        << QStringList{"--lang", "de"} << A::fail << QStringList{"--lang", "de", "es, en, fr"};
    QTest::newRow("lang: case matters")
        << QStringList{"--lang", "ES"} << A::fail << QStringList{"ES"};
    QTest::newRow("posture: unknown")
        << QStringList{"--posture", "prone"} << A::fail << QStringList{"prone", "seated, supine"};
    QTest::newRow("data dir: blank")
        << QStringList{"--data-dir", " "} << A::fail << QStringList{"--data-dir"};
    QTest::newRow("unknown option")
        << QStringList{"--fullscreen"} << A::fail << QStringList{"fullscreen", "--help"};
    QTest::newRow("stray argument")
        << QStringList{"ws://127.0.0.1"} << A::fail << QStringList{"ws://127.0.0.1"};
    // A second --lang is an error even though both values are valid on their own; the last one
    // does not simply win.
    QTest::newRow("repeated value")
        << QStringList{"--lang", "en", "--lang", "fr"} << A::fail << QStringList{"--lang"};
    // Help is still shown when another option is wrong. The expected list stays empty because the
    // help text has its own test.
    QTest::newRow("help wins over a bad value")
        << QStringList{"--lang", "de", "--help"} << A::showHelp << QStringList{};
    QTest::newRow("short help") << QStringList{"-h"} << A::showHelp << QStringList{};
    QTest::newRow("version") << QStringList{"--version"} << A::showVersion << QStringList{};
}

void CommandLineTest::valuesAndErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineOutcome::Action, action);
    QFETCH(QStringList, expected);

    const CommandLineOutcome outcome = parse(arguments);
    QCOMPARE(outcome.action, action);
    // Only a failure gives a non-zero exit code; help and version end with 0 like a normal run.
    QCOMPARE(outcome.exitCode(), action == CommandLineOutcome::Action::fail ? 2 : 0);
    if (action == CommandLineOutcome::Action::fail) {
        for (const QString &word : expected)
            QVERIFY2(outcome.text.contains(word), qPrintable(outcome.text));
        return;
    }
    if (action == CommandLineOutcome::Action::showVersion)
        QCOMPARE(outcome.text, QStringLiteral("Varnelo 1.2\n"));
    if (action != CommandLineOutcome::Action::run)
        return;

    const CommandLineOptions &o = outcome.options;
    // Flattens the options to strings so that a row can state any of them as text. Unset optionals
    // become empty and the flags become 0 or 1.
    QHash<QString, QString> actual{
        {"url", o.socketUrl.value_or(QString())},
        {"lang", o.languageCode.value_or(QString())},
        {"posture", !o.postureMode                                 ? QString()
                    : *o.postureMode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                                   : QStringLiteral("supine")},
        {"simulate", QString::number(o.simulate)},
        {"dir", o.dataDir.value_or(QString())},
        {"reset", QString::number(o.resetSettings)},
    };
    for (const QString &fact : expected) {
        const QString field = fact.section(u'=', 0, 0);
        QCOMPARE(actual.value(field), fact.section(u'=', 1));
    }
}

void CommandLineTest::helpIsInTheRequestedLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("es") << "es"
                        << QStringList{
                               "Uso: varnelo [opciones]", "Opciones:",
                               "--url <dirección>",       "--posture <postura>",
                               "ws://127.0.0.1:9",        "/home/nurse/.local/share/Varnelo"};
    QTest::newRow("en") << "en"
                        << QStringList{"Usage: varnelo [options]", "Options:", "--url <address>",
                                       "--data-dir <folder>"};
    QTest::newRow("fr") << "fr"
                        << QStringList{"Utilisation : varnelo [options]",
                                       "Options :", "--lang <langue>", "-h, --help"};
}

void CommandLineTest::helpIsInTheRequestedLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, words);
    const QString help = parse({QStringLiteral("--help")}, language).text;
    for (const QString &word : words)
        QVERIFY2(help.contains(word), qPrintable(word + QStringLiteral(" in:\n") + help));
    // Option names are not translated, so all eight must appear whatever the language.
    for (const char *option : {"--url", "--lang", "--posture", "--simulate", "--data-dir",
                               "--reset-settings", "--version", "--help"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // Every line is an option with its description: no untranslated heading from Qt.
    QVERIFY(!help.contains(QStringLiteral("Displays")));

    const QString error = parse({QStringLiteral("--posture"), QStringLiteral("x")}, language).text;
    QCOMPARE(error.contains(QStringLiteral("--help")), true);
    // The same mistake must read differently in another language, which shows the error is
    // translated. Spanish is compared with English, the others with Spanish.
    QVERIFY(error
            != parse({QStringLiteral("--posture"), QStringLiteral("x")},
                     language == QLatin1String("es") ? QStringLiteral("en") : QStringLiteral("es"))
                   .text);
}

void CommandLineTest::extensionsAddOptionsAndChecks()
{
    CommandLineExtension recording;
    recording.options = [](const AppLocalizations &) {
        return QList<QCommandLineOption>{
            QCommandLineOption(QStringLiteral("export-csv"), QStringLiteral("Export a session"),
                               QStringLiteral("file")),
            QCommandLineOption(QStringLiteral("list-sessions"), QStringLiteral("List sessions"))};
    };
    // Returning no value accepts the command line; a string rejects it and becomes the start of
    // the error text. The check must also accept the option's absence, as it runs for command
    // lines without it.
    recording.check
        = [](const QCommandLineParser &parser, const AppLocalizations &) -> std::optional<QString> {
        if (parser.isSet(QStringLiteral("export-csv"))
            && !parser.value(QStringLiteral("export-csv")).endsWith(QLatin1String(".csv")))
            return QStringLiteral("needs a .csv file");
        return std::nullopt;
    };

    // Kept in the test so the extension's value can be read after parsing, as it has no field in
    // the outcome's options.
    QCommandLineParser parser;
    const CommandLineOutcome ok
        = parseCommandLine({"varnelo", "--export-csv", "a.csv", "--lang", "en"},
                           AppLocalizations(QLocale("en")), context(), {recording}, parser);
    QCOMPARE(ok.action, CommandLineOutcome::Action::run);
    QCOMPARE(parser.value(QStringLiteral("export-csv")), QStringLiteral("a.csv"));
    QCOMPARE(ok.options.languageCode, std::optional<QString>(QStringLiteral("en")));

    const CommandLineOutcome bad = parse({"--export-csv", "a.txt"}, "es", {recording});
    QCOMPARE(bad.action, CommandLineOutcome::Action::fail);
    QVERIFY(bad.text.startsWith(QStringLiteral("needs a .csv file")));

    QVERIFY(
        parse({"--help"}, "es", {recording}).text.contains(QStringLiteral("--export-csv <file>")));
    // Without the extension the same option is unknown.
    QCOMPARE(parse({"--list-sessions"}).action, CommandLineOutcome::Action::fail);
}

void CommandLineTest::hintsAreReadBeforeTheFullParse()
{
    // The hints must be found although --export-csv is unknown to this call, and in both the
    // "--lang=fr" and the "--data-dir /srv/ward" form.
    const CommandLineHints hints = readCommandLineHints(
        {"varnelo", "--export-csv", "out.csv", "--lang=fr", "--data-dir", "/srv/ward"});
    QCOMPARE(hints.languageCode, std::optional<QString>(QStringLiteral("fr")));
    QCOMPARE(hints.dataDir, std::optional<QString>(QStringLiteral("/srv/ward")));

    // Unusable values give no hint here instead of an error; the full parse is what rejects an
    // unsupported language or a blank folder.
    const CommandLineHints unusable
        = readCommandLineHints({"varnelo", "--lang", "de", "--data-dir", ""});
    QVERIFY(!unusable.languageCode);
    QVERIFY(!unusable.dataDir);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
