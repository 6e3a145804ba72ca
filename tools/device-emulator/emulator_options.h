#pragma once

#include "scenario.h"
#include "telemetry_message.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

// Deliberate misbehaviour, for testing how a receiver copes. Counters are per connection and count
// every message sent to it (periodic frames and snapshot answers alike), starting at 1. When
// several faults fall on the same message, the oversized one wins over the malformed one, and a
// malformed message is never also sent as a binary frame.
struct FaultPlan
{
    int malformedEvery = 0; // every Nth message is malformed; 0: never
    double malformedPercent = 0.0; // chance in percent that any other message is malformed
    MalformedKind malformedKind = MalformedKind::syntax;
    int binaryEvery = 0; // every Nth frame goes out as a binary message; 0: never
    int oversizedEvery = 0; // every Nth message is a frame of `oversizedBytes`; 0: never
    qsizetype oversizedBytes = 1024 * 1024 + 64 * 1024;
    int closeAfter = 0; // close the connection normally after N messages; 0: never
    int abortAfter = 0; // drop the connection without a closing handshake; 0: never
};

struct EmulatorOptions
{
    static constexpr quint16 defaultPort = 8181;
    static constexpr double defaultRate = 5.0;
    static constexpr double maxRate = 10000.0;
    static constexpr double defaultTurnEvery = 120.0;
    static constexpr double maxTurnEvery = 86400.0;

    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = defaultPort;
    Scenario scenario = Scenario::supine;
    // Frames per second to every client; 0 sends frames only when asked with "snapshot".
    double rate = defaultRate;
    std::optional<quint64> seed;
    // Seconds between the turns of the turning scenario (the shifts of the seated one), whether
    // the turns are 30-degree tilts, and how much weight a seated shift moves.
    double turnEvery = defaultTurnEvery;
    bool tilt = false;
    int shiftPercent = 40;
    // Accept TCP connections but never answer the WebSocket handshake.
    bool silent = false;
    FaultPlan faults;
};

struct CommandLine
{
    enum class Action {
        run,
        showHelp,
        showVersion,
        fail, // `message` says what is wrong
    };

    Action action = Action::run;
    EmulatorOptions options;
    QString message;
};

// Reads the program's arguments (the first is the program name). Never exits the process.
CommandLine parseCommandLine(const QStringList &arguments);

// The full --help text.
QString helpText();
