#pragma once

#include "app/command_line.h"
#include "services/ward/ward_config.h"
#include "viewmodels/ward_texts.h"

#include <QCommandLineParser>

#include <chrono>
#include <optional>

// The ward options (--ward, --ward-id, --bed, --bed-label, --ward-ca, --ward-cert, --ward-key,
// --ward-user, --ward-password-file), --headless, --turn-hold, --station and --beds, as a command
// line extension.
// The line wins over the stored settings for one run and is never written back.
CommandLineExtension wardCommandLine();

// Whether --headless is among the arguments (argv, program name first). Read before any
// application object exists: a headless run must never touch a display.
bool wantsHeadless(int argc, char **argv);

// Whether --station is among the arguments: the ward station instead of a bedside.
bool wantsStation(int argc, char **argv);
// --beds with --station: that many synthetic beds, without a broker (checked: 1 to 200).
std::optional<int> syntheticBedsFromLine(const QCommandLineParser &parser);

// The stored ward configuration with the line's values over it.
WardConfig wardConfigFromLine(const QCommandLineParser &parser, WardConfig stored);

// The ward a run publishes to: the stored settings with the line's values over them, checked.
struct WardChoice
{
    WardConfig config;
    // What makes it unusable; none when it is usable or when no ward is set at all.
    std::optional<WardConfigProblem> problem;
    // A ward option was given on the line: a problem is then the line's, and ends the start.
    bool fromLine = false;

    bool isEnabled() const { return config.isEnabled() && !problem; }
};
WardChoice wardChoice(const QCommandLineParser &parser, const WardSettings &stored);

// --turn-hold, when given (checked by the extension: 1 to 600 s).
std::optional<std::chrono::milliseconds> turnHoldFromLine(const QCommandLineParser &parser);
