/*
 * Reads the command line in two passes. readCommandLineHints() comes first and forgives errors,
 * since its language decides which catalog the second pass gets for its texts. parseCommandLine()
 * then checks the whole line, including what extensions add, and returns a single outcome: options
 * to run with, a text to show, or the first error found. finishCommandLine() prints such a text
 * and turns the outcome into an exit status.
 */
#include "app/command_line.h"

#include "app/console.h"
#include "app/data_folder.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/socket_url.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Options are both defined and looked up through these names. QCommandLineParser merely logs a
// warning and reports "not set" for a name it was never given, so a spelling that differs would go
// unnoticed.
const QString urlName = QStringLiteral("url");
const QString langName = QStringLiteral("lang");
const QString postureName = QStringLiteral("posture");
const QString simulateName = QStringLiteral("simulate");
const QString dataDirName = QStringLiteral("data-dir");
const QString resetName = QStringLiteral("reset-settings");
const QString versionName = QStringLiteral("version");
const QString helpName = QStringLiteral("help");

// An option given a value name takes a value; the others are flags. parseCommandLine() relies on
// this for its check on repeats, and on the long name standing last where there are two.
QList<QCommandLineOption> ownOptions(const AppLocalizations &l10n,
                                     const CommandLineContext &context)
{
    auto text = [&](const char *key, const TextParams &params = {}) {
        return l10n.text(QLatin1String(key), params);
    };
    return {
        QCommandLineOption(
            urlName, text("cli_option_url", {{QStringLiteral("value"), context.defaultSocketUrl}}),
            text("cli_value_url")),
        QCommandLineOption(langName, text("cli_option_lang"), text("cli_value_lang")),
        QCommandLineOption(postureName, text("cli_option_posture"), text("cli_value_posture")),
        QCommandLineOption(simulateName, text("cli_option_simulate")),
        QCommandLineOption(
            dataDirName,
            text("cli_option_data_dir", {{QStringLiteral("path"), context.defaultDataDir}}),
            text("cli_value_dir")),
        QCommandLineOption(resetName, text("cli_option_reset_settings")),
        QCommandLineOption(versionName, text("cli_option_version")),
        QCommandLineOption({QStringLiteral("h"), helpName}, text("cli_option_help")),
    };
}

// Names of one letter get one dash, longer ones two: h and help become "-h, --help". A value name
// follows in angle brackets.
QString optionSynopsis(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString synopsis = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        synopsis += QStringLiteral(" <") + option.valueName() + QLatin1Char('>');
    return synopsis;
}

// Our own help text instead of QCommandLineParser::helpText(), whose headings come from Qt's
// translations rather than the catalog.
QString helpText(const QList<QCommandLineOption> &options, const AppLocalizations &l10n,
                 const CommandLineContext &context)
{
    constexpr int maxColumn = 30;
    int column = 0;
    for (const QCommandLineOption &option : options)
        column = std::max(column, int(optionSynopsis(option).size()));
    // Capped so that one long synopsis does not push every description far to the right.
    column = std::min(column, maxColumn);

    QString text
        = l10n.text(QStringLiteral("cli_usage"), {{QStringLiteral("program"), context.programName}})
          + QLatin1Char('\n') + l10n.text(QStringLiteral("cli_description"))
          + QStringLiteral("\n\n") + l10n.text(QStringLiteral("cli_options")) + QLatin1Char('\n');
    for (const QCommandLineOption &option : options) {
        const QString synopsis = optionSynopsis(option);
        text += QStringLiteral("  ") + synopsis;
        // Descriptions start at the same place either way. With column at 30, a synopsis of 10
        // characters gets 20 spaces of padding, while one of 36 is followed by a line break and 32
        // spaces; two more spaces then put both descriptions after 34 characters.
        if (synopsis.size() > column)
            text += QLatin1Char('\n') + QString(column + 2, QLatin1Char(' '));
        else
            text += QString(column - int(synopsis.size()), QLatin1Char(' '));
        text += QStringLiteral("  ") + option.description() + QLatin1Char('\n');
    }
    return text;
}

// Adds the hint about the help option to any message; the fail action makes exitCode() return 2.
CommandLineOutcome failure(const AppLocalizations &l10n, const QString &message)
{
    CommandLineOutcome outcome;
    outcome.action = CommandLineOutcome::Action::fail;
    outcome.text = message + QLatin1Char(' ') + l10n.text(QStringLiteral("cli_help_hint"));
    return outcome;
}

} // namespace

// Both passes check --lang against this list, so a code added here is accepted on the command line
// at once.
QStringList supportedLanguageCodes()
{
    return {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("fr")};
}

// The order of the checks decides what is reported: syntax, help, version, plain arguments,
// repeats, this unit's values, then the extensions' own checks. The first that applies ends the
// parse, and options already filled in are dropped with it.
CommandLineOutcome parseCommandLine(const QStringList &arguments, const AppLocalizations &l10n,
                                    const CommandLineContext &context,
                                    const QList<CommandLineExtension> &extensions,
                                    QCommandLineParser &parser)
{
    // Kept as one list, so that extension options also appear in the help text and are checked for
    // repeats.
    QList<QCommandLineOption> options = ownOptions(l10n, context);
    for (const CommandLineExtension &extension : extensions) {
        if (extension.options)
            options << extension.options(l10n);
    }
    // Makes -lang mean --lang instead of the letters l, a, n and g. readCommandLineHints() sets
    // the same mode, so that both passes read a line alike.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);

    // parse() leaves reporting to the caller, where process() would print Qt's message and exit.
    // An unknown option gets a catalog text naming the first one; other errors, such as a missing
    // value, carry the parser's own text.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            return failure(l10n, l10n.text(QStringLiteral("cli_error_unknown_option"),
                                           {{QStringLiteral("option"),
                                             parser.unknownOptionNames().constFirst()}}));
        }
        return failure(l10n, l10n.text(QStringLiteral("cli_error_parse"),
                                       {{QStringLiteral("error"), parser.errorText()}}));
    }
    // Help wins over bad values, so --help with --lang xx still shows it, but an unknown option
    // has already failed above.
    if (parser.isSet(helpName))
        return {CommandLineOutcome::Action::showHelp, {}, helpText(options, l10n, context)};
    if (parser.isSet(versionName)) {
        return {CommandLineOutcome::Action::showVersion,
                {},
                QStringLiteral("Varnelo %1\n").arg(context.version)};
    }
    // One extension that claims the plain arguments is enough to admit them all.
    const bool positionalTaken
        = std::any_of(extensions.begin(), extensions.end(), [&](const CommandLineExtension &e) {
              return e.takesPositionalArguments && e.takesPositionalArguments(parser);
          });
    if (!parser.positionalArguments().isEmpty() && !positionalTaken) {
        return failure(l10n, l10n.text(QStringLiteral("cli_error_argument"),
                                       {{QStringLiteral("value"),
                                         parser.positionalArguments().constFirst()}}));
    }
    // A repeated value would silently win over the first; say so instead.
    for (const QCommandLineOption &option : options) {
        // Asking by one name returns the values given under any of the option's names. Flags are
        // skipped, as repeating them changes nothing; --lang es --lang es fails even though the
        // values agree.
        const QString name = option.names().constLast();
        if (!option.valueName().isEmpty() && parser.values(name).size() > 1) {
            return failure(l10n, l10n.text(QStringLiteral("cli_error_repeated"),
                                           {{QStringLiteral("option"), name}}));
        }
    }

    CommandLineOutcome outcome;
    CommandLineOptions &result = outcome.options;
    auto badValue = [&](const char *key, const QString &value) {
        return failure(l10n, l10n.text(QLatin1String(key), {{QStringLiteral("value"), value}}));
    };
    if (parser.isSet(urlName)) {
        const QString typed = parser.value(urlName);
        result.socketUrl = normalizeSocketUrl(typed, context.defaultSocketUrl);
        // The message quotes the text as typed, since there is no normalized form to show.
        if (!result.socketUrl)
            return badValue("cli_error_url", typed);
    }
    if (parser.isSet(langName)) {
        const QString code = parser.value(langName);
        // An exact match: EN and en_US are refused.
        if (!supportedLanguageCodes().contains(code))
            return badValue("cli_error_lang", code);
        result.languageCode = code;
    }
    if (parser.isSet(postureName)) {
        const QString posture = parser.value(postureName);
        if (posture == QLatin1String("seated"))
            result.postureMode = PatientPostureMode::seated;
        else if (posture == QLatin1String("supine"))
            result.postureMode = PatientPostureMode::supine;
        else
            return badValue("cli_error_posture", posture);
    }
    if (parser.isSet(dataDirName)) {
        const QString dir = parser.value(dataDirName);
        // Trimmed for this test alone; a folder name keeps its spaces.
        if (dir.trimmed().isEmpty())
            return failure(l10n, l10n.text(QStringLiteral("cli_error_data_dir_empty")));
        result.dataDir = dir;
    }
    result.simulate = parser.isSet(simulateName);
    result.resetSettings = parser.isSet(resetName);

    // Run last, so an extension's check sees a line whose syntax, repeats and other values have
    // passed.
    for (const CommandLineExtension &extension : extensions) {
        if (!extension.check)
            continue;
        if (const std::optional<QString> error = extension.check(parser, l10n))
            return failure(l10n, *error);
    }
    return outcome;
}

CommandLineHints readCommandLineHints(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The value name is never shown here, but without one the parser would treat the option as a
    // flag and its value as a plain argument.
    parser.addOption(QCommandLineOption(langName, {}, QStringLiteral("code")));
    parser.addOption(QCommandLineOption(dataDirName, {}, QStringLiteral("dir")));
    // Unknown options (an extension's, or a typo) do not matter here: the full parse reports them.
    parser.parse(arguments);

    CommandLineHints hints;
    const QStringList languages = parser.values(langName);
    // Holds to the full parse's rules: a repeated or unsupported code gives no hint, so --lang es
    // --lang en leaves the language empty.
    if (languages.size() == 1 && supportedLanguageCodes().contains(languages.constFirst()))
        hints.languageCode = languages.constFirst();
    const QStringList dirs = parser.values(dataDirName);
    if (dirs.size() == 1 && !dirs.constFirst().trimmed().isEmpty())
        hints.dataDir = dirs.constFirst();
    return hints;
}

// Call this once the application's names and version are set: the version is taken from there, and
// Qt builds the default data path from the names.
CommandLineContext programCommandLineContext()
{
    CommandLineContext context;
    context.version = QCoreApplication::applicationVersion();
    context.defaultSocketUrl = QString::fromLatin1(productionSocketUrl);
    context.defaultDataDir = DataFolder::defaultPath();
    return context;
}

// An empty result means "go on", while 0 means help or version was printed and the program should
// end. Callers must therefore test for presence, not for zero.
std::optional<int> finishCommandLine(const CommandLineOutcome &outcome)
{
    switch (outcome.action) {
    case CommandLineOutcome::Action::showHelp:
    case CommandLineOutcome::Action::showVersion:
        printLine(stdout, outcome.text);
        return outcome.exitCode();
    case CommandLineOutcome::Action::fail:
        printLine(stderr, outcome.text);
        return outcome.exitCode();
    case CommandLineOutcome::Action::run:
        break;
    }
    return std::nullopt;
}
