#pragma once

#include "core/localization/app_localizations.h"
#include "core/enums.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a start of the program was asked for on its command line. Every value left empty falls back
// to the stored setting; none of them is written back to the settings.
struct CommandLineOptions
{
    // Normalized like the URL field's text (normalizeSocketUrl).
    std::optional<QString> socketUrl;
    // "es", "en" or "fr".
    std::optional<QString> languageCode;
    std::optional<PatientPostureMode> postureMode;
    bool simulate = false;
    std::optional<QString> dataDir;
    bool resetSettings = false;
};

// The outcome of reading a command line: run the program, or print a text and exit.
struct CommandLineOutcome
{
    enum class Action { run, showHelp, showVersion, fail };
    static constexpr int usageErrorExitCode = 2;

    Action action = Action::run;
    CommandLineOptions options;
    // The help or version text (for standard output), or the error message (for standard error).
    QString text;

    int exitCode() const { return action == Action::fail ? usageErrorExitCode : 0; }
};

// Facts about the program that the help and version texts show.
struct CommandLineContext
{
    QString programName = QStringLiteral("varnelo");
    QString version;
    QString defaultSocketUrl;
    // Shown in the help text as the data folder used without --data-dir.
    QString defaultDataDir;
};

// Options another unit adds to the command line (the recording commands, for example), without
// this unit knowing them. `options` lists them with texts in the given language; `check` looks at
// their values once the line was parsed and returns a finished, localized error text for a bad one
// (the program then exits with status 2). What the options do is up to the unit: the launcher hands
// it the parser again before the window opens (see StartupCommand in views/app_launcher.h).
struct CommandLineExtension
{
    std::function<QList<QCommandLineOption>(const AppLocalizations &l10n)> options;
    std::function<std::optional<QString>(const QCommandLineParser &parser,
                                         const AppLocalizations &l10n)>
        check;
    // Whether the line's plain arguments are this extension's (an output path, say); without
    // a taker they are an error.
    std::function<bool(const QCommandLineParser &parser)> takesPositionalArguments;
};

// Reads `arguments` (argv, program name first) with help and error texts in `l10n`'s language.
// `parser` receives the parsed line, for the extensions' handlers; pass a fresh one.
CommandLineOutcome parseCommandLine(const QStringList &arguments, const AppLocalizations &l10n,
                                    const CommandLineContext &context,
                                    const QList<CommandLineExtension> &extensions,
                                    QCommandLineParser &parser);

// This program's facts for the help and version texts: its version, the device's address and the
// data folder used by default.
CommandLineContext programCommandLineContext();

// Ends a start that the command line finished: prints the help or version text to standard output,
// or the error to standard error, and gives the exit status; nothing for an outcome that runs.
std::optional<int> finishCommandLine(const CommandLineOutcome &outcome);

// The language code and data folder given on a command line, read before anything else so that the
// help and error texts can be shown in the chosen or stored language. Unparsable lines and bad
// values give none; the full parse reports them.
struct CommandLineHints
{
    std::optional<QString> languageCode;
    std::optional<QString> dataDir;
};
CommandLineHints readCommandLineHints(const QStringList &arguments);

// The supported language codes, in selector order.
QStringList supportedLanguageCodes();
