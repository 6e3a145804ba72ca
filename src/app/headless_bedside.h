#pragma once

#include "app/command_line.h"
#include "app/data_folder.h"
#include "core/localization/app_localizations.h"
#include "core/settings/app_settings.h"

#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

class QCoreApplication;

// A command run before the bedside starts (the recording's --list-sessions, for example); it
// returns an exit code to end the program there, or none to go on.
using HeadlessPreCommand
    = std::function<std::optional<int>(const QCommandLineParser &parser, const DataFolder &folder,
                                       const AppSettings &settings, const AppLocalizations &l10n)>;

// `varnelo --headless`: the same device link, care model, recording and ward publishing as the
// window, without any window or display server. Logs go to standard error; SIGTERM and SIGINT end
// it cleanly (the recording closed, `offline` published on purpose). `extensions` are the other
// units' options, so that the same command line works with and without a window.
int runHeadless(QCoreApplication &application, const QList<CommandLineExtension> &extensions,
                const QList<HeadlessPreCommand> &preCommands = {});
