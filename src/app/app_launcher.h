#pragma once

#include "app/command_line.h"
#include "app/data_folder.h"
#include "core/localization/app_localizations.h"
#include "core/settings/app_settings.h"

#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

class QApplication;

// What a start-up command sees when it runs: the parsed line, the prepared data folder, the
// settings as stored, and texts in the language of this run.
struct StartupContext
{
    const QCommandLineParser &parser;
    const DataFolder &dataFolder;
    const AppSettings &settings;
    const AppLocalizations &l10n;
};

// A command another unit adds to the program (the recording's --list-sessions, --export-csv,
// --report): its options and their check, and what it does. `run` is called before the window
// opens and before the single-instance check (so that, for example, an export works while a
// window is open on the same folder); it returns an exit code to end the program there, or none
// to go on and open the window. A command that writes to the data folder must therefore take its
// own care with a running window.
struct StartupCommand
{
    CommandLineExtension commandLine;
    std::function<std::optional<int>(const StartupContext &context)> run;
    // Whether the parsed line asks this command for work that needs no window (it then runs
    // without a display server), and whether that work draws text (a PDF: it needs fonts, so a
    // QGuiApplication on the offscreen platform).
    std::function<bool(const QCommandLineParser &parser)> runsWithoutWindow;
    std::function<bool(const QCommandLineParser &parser)> drawsText;
};

// What kind of application object a start needs, decided from its arguments before any exists:
// --help, --version, a bad line and the window-less commands must work without a display server.
enum class StartKind { window, console, offscreenGui };
StartKind startKind(const QStringList &arguments, const QList<StartupCommand> &commands = {});

// Why a window cannot open (no display), in the language of the start's messages.
QString noWindowSystemText(const QStringList &arguments);

// A start that opens no window (see startKind), once a QCoreApplication (or the QGuiApplication
// it asked for) exists: help, version, errors, the commands. SIGTERM and SIGINT stop a command
// between two steps, leaving no half-written file. Returns the exit status.
int runWithoutWindow(const QStringList &arguments, const QList<StartupCommand> &commands = {});

// The whole start of the program, after the QApplication exists: command line, data folder,
// settings, single instance, window, event loop, and the settings written back at the end.
// SIGTERM and SIGINT (logout, shutdown, Ctrl+C) end it as closing the window does: the session
// is closed, the geometry saved, everything queued written. Returns the process's exit status.
int runVarnelo(QApplication &application, const QList<StartupCommand> &commands = {});
