/*
 * Turns the command line into a CommandLine: what to do, a message if it failed, and the checked
 * options. parseCommandLine() deals with help, version and stray arguments first, then reads the
 * options one by one and stops at the first error; an option with a value that is not given keeps
 * its default. Some checks compare options with each other and rely on values stored earlier, so
 * their order matters. helpText() builds the same Parser, so parsing and the option list in the
 * help cannot drift apart.
 */
#include "emulator_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cmath>
#include <limits>

namespace {

// The --scenario help: every scenario with what it shows.
QString scenarioHelp()
{
    // The list follows allScenarios, so a new scenario shows up here by itself. The default named
    // in this line is plain text and does not follow a change of the default.
    QString text = QStringLiteral("Scenario played at start (default supine):");
    for (const Scenario scenario : allScenarios)
        text += QStringLiteral("\n  %1: %2").arg(scenarioName(scenario), scenarioDescription(scenario));
    return text;
}

// Holds the Qt parser together with its options as members, so lookups name a member instead of
// repeating a string that could be mistyped. The members are initialised before the constructor
// body, which registers them.
struct Parser
{
    QCommandLineParser parser;
    // Help and version are ordinary options here, not Qt's built-in ones, so nothing in this code
    // prints or exits. The caller acts on the returned action.
    QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")},
                             QStringLiteral("Show this help and exit.")};
    QCommandLineOption version {{QStringLiteral("v"), QStringLiteral("version")},
                                QStringLiteral("Show the version and exit.")};
    QCommandLineOption address {
        QStringLiteral("address"),
        QStringLiteral("Address to listen on (default 127.0.0.1). Any other address exposes the "
                       "emulator to the network."),
        QStringLiteral("ip")};
    QCommandLineOption port {
        QStringLiteral("port"),
        QStringLiteral("Port to listen on (default 8181; 0 picks a free port, printed at start)."),
        QStringLiteral("port")};
    QCommandLineOption scenario {QStringLiteral("scenario"), scenarioHelp(),
                                 QStringLiteral("name")};
    // The limit in this text is written out, while the check uses EmulatorOptions::maxRate; change
    // both together. The same goes for --turn-every and maxTurnEvery.
    QCommandLineOption rate {
        QStringLiteral("rate"),
        QStringLiteral("Frames per second to every client (default 5, at most 10000; 0 sends "
                       "frames only when asked with \"snapshot\")."),
        QStringLiteral("frames")};
    QCommandLineOption turnEvery {
        QStringLiteral("turn-every"),
        QStringLiteral("Seconds between the turns of the turning scenario and the weight shifts of "
                       "the seated one (default 120, 1 to 86400). Lying down the dashboard sees a "
                       "turn only when a position lasts longer than its 60 s hold: use 90 or "
                       "more; seated (15 s hold) 30 is enough."),
        QStringLiteral("seconds")};
    // Has no value name, which makes it a flag: it takes no argument and isSet() is the whole
    // answer.
    QCommandLineOption tilt {QStringLiteral("tilt"),
                             QStringLiteral("Turning scenario: 30-degree tilts to the left and "
                                            "the right in turn instead of full turns.")};
    QCommandLineOption shift {
        QStringLiteral("shift"),
        QStringLiteral("Seated scenario: percent of the load on the ischia and sacrum that a "
                       "weight shift takes away, onto the feet and thighs (default 40, 0 to 90)."),
        QStringLiteral("percent")};
    QCommandLineOption seed {
        QStringLiteral("seed"),
        QStringLiteral("Seed for --malformed-percent, to repeat a run exactly."),
        QStringLiteral("n")};
    QCommandLineOption malformedEvery {QStringLiteral("malformed-every"),
                                       QStringLiteral("Send every Nth message malformed."),
                                       QStringLiteral("N")};
    QCommandLineOption malformedPercent {
        QStringLiteral("malformed-percent"),
        QStringLiteral("Send each message malformed with this chance (0 to 100)."),
        QStringLiteral("P")};
    QCommandLineOption malformedKind {
        QStringLiteral("malformed-kind"),
        QStringLiteral("How messages are malformed: syntax (a frame cut off in the middle, the "
                       "default), not-object (a bare JSON array), invalid-utf8 (a binary message "
                       "that is not UTF-8) or mixed (the three in turn)."),
        QStringLiteral("kind")};
    QCommandLineOption binaryEvery {
        QStringLiteral("binary-every"),
        QStringLiteral("Send every Nth frame as a binary message (UTF-8 JSON; 1: all of them)."),
        QStringLiteral("N")};
    QCommandLineOption oversizedEvery {
        QStringLiteral("oversized-every"),
        QStringLiteral("Send every Nth message as a frame padded past the 1 MiB limit."),
        QStringLiteral("N")};
    QCommandLineOption oversizedBytes {
        QStringLiteral("oversized-bytes"),
        QStringLiteral("Size of those padded frames in bytes (default 1114112 = 1 MiB + 64 KiB; "
                       "1048576 is exactly the largest message a receiver must accept)."),
        QStringLiteral("bytes")};
    QCommandLineOption closeAfter {
        QStringLiteral("close-after"),
        QStringLiteral("Close each connection normally after N messages."), QStringLiteral("N")};
    QCommandLineOption abortAfter {
        QStringLiteral("abort-after"),
        QStringLiteral("Drop each connection after N messages, without a closing handshake."),
        QStringLiteral("N")};
    QCommandLineOption silent {
        QStringLiteral("silent"),
        QStringLiteral("Accept connections but never answer the WebSocket handshake (a device that "
                       "hangs). Takes no frame options.")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Stands in for the Varnelo pressure mat: a WebSocket server that streams telemetry "
            "frames and plays test scenarios."));
        // Reads "-port 0" like "--port 0" instead of as the short options p, o, r and t. The
        // one-letter names -h and -v still work.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // An option missing from this list is unknown to parse(), which then rejects the command
        // line.
        parser.addOptions({help, version, address, port, scenario, rate, turnEvery, tilt, shift, seed, malformedEvery,
                           malformedPercent, malformedKind, binaryEvery, oversizedEvery,
                           oversizedBytes, closeAfter, abortAfter, silent});
    }

    // The options that --silent refuses: all but help, version, address, port and --silent itself.
    // Add a new frame option here too, or --silent would accept it and ignore it. The pointers
    // lead into this Parser and are valid only while it lives.
    QList<const QCommandLineOption *> frameOptions() const
    {
        return {&scenario, &tilt, &shift,         &rate,          &turnEvery,   &seed,        &malformedEvery,
                &malformedPercent, &malformedKind, &binaryEvery, &oversizedEvery,
                &oversizedBytes,   &closeAfter,    &abortAfter};
    }
};

// Takes the last name, so an option with a short and a long name must list the long one last: h
// and help give "--help".
QString optionName(const QCommandLineOption &option)
{
    return QStringLiteral("--") + option.names().constLast();
}

// A whole number in [minimum, maximum]; anything else is an error naming the option.
std::optional<qint64> readInteger(const QCommandLineParser &parser,
                                  const QCommandLineOption &option, qint64 minimum, qint64 maximum,
                                  QString &error)
{
    // If an option is given more than once, value() returns the last one.
    const QString text = parser.value(option);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // ok is false for empty text, for trailing characters as in "5x", for fractions, and for
    // numbers too large for 64 bits, so value is compared only after a full conversion.
    if (!ok || value < minimum || value > maximum) {
        // The user's text is filled in last. Put in earlier, a "%2" typed by the user would be
        // taken for a place marker by the next arg() call.
        error = QStringLiteral("%1 expects a whole number from %2 to %3, not \"%4\".")
                    .arg(optionName(option))
                    .arg(minimum)
                    .arg(maximum)
                    .arg(text);
        return std::nullopt;
    }
    return value;
}

std::optional<double> readReal(const QCommandLineParser &parser, const QCommandLineOption &option,
                               double minimum, double maximum, QString &error)
{
    const QString text = parser.value(option);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < minimum || value > maximum) {
        error = QStringLiteral("%1 expects a number from %2 to %3, not \"%4\".")
                    .arg(optionName(option))
                    .arg(minimum)
                    .arg(maximum)
                    .arg(text);
        return std::nullopt;
    }
    return value;
}

CommandLine failure(QString message)
{
    CommandLine result;
    result.action = CommandLine::Action::fail;
    result.message = std::move(message);
    return result;
}

// Counters are stored as int, so this upper limit makes the later cast from 64 bits lossless.
constexpr qint64 maxCount = std::numeric_limits<int>::max();

} // namespace

// The arguments must start with the program name, as QCoreApplication::arguments() returns them,
// because the parser skips the first entry. On success the action stays at the default of
// CommandLine.
CommandLine parseCommandLine(const QStringList &arguments)
{
    Parser p;
    // Unknown options and missing values end here, even when --help is also present.
    if (!p.parser.parse(arguments))
        return failure(p.parser.errorText());
    // Asked before any value is checked, so "--help --port abc" shows the help instead of an
    // error. Help also wins over version.
    if (p.parser.isSet(p.help))
        return {CommandLine::Action::showHelp, {}, {}};
    if (p.parser.isSet(p.version))
        return {CommandLine::Action::showVersion, {}, {}};
    if (!p.parser.positionalArguments().isEmpty()) {
        return failure(QStringLiteral("Unexpected argument \"%1\".")
                           .arg(p.parser.positionalArguments().constFirst()));
    }

    CommandLine result;
    EmulatorOptions &options = result.options;
    FaultPlan &faults = options.faults;
    QString error;

    if (p.parser.isSet(p.address)) {
        const QString text = p.parser.value(p.address);
        // Takes only numeric addresses. Host names are not resolved, so "localhost" is an error.
        if (!options.address.setAddress(text))
            return failure(
                QStringLiteral("--address expects an IP address, not \"%1\".").arg(text));
    }
    if (p.parser.isSet(p.port)) {
        const auto value = readInteger(p.parser, p.port, 0, 65535, error);
        if (!value)
            return failure(error);
        options.port = quint16(*value);
    }

    // Address and port are read above because they apply to a silent device too. Everything else
    // is refused instead of ignored: "--silent --rate 5" fails and names --rate. With several such
    // options the message names the first in the order of frameOptions(), not of the command line.
    options.silent = p.parser.isSet(p.silent);
    if (options.silent) {
        for (const QCommandLineOption *option : p.frameOptions()) {
            if (p.parser.isSet(*option)) {
                return failure(QStringLiteral("--silent sends no frames and cannot be combined "
                                              "with %1.")
                                   .arg(optionName(*option)));
            }
        }
        return result;
    }

    if (p.parser.isSet(p.scenario)) {
        const QString name = p.parser.value(p.scenario);
        const auto scenario = scenarioFromName(name);
        if (!scenario) {
            return failure(QStringLiteral("Unknown scenario \"%1\"; the scenarios are %2.")
                               .arg(name, scenarioNames().join(QStringLiteral(", "))));
        }
        options.scenario = *scenario;
    }
    if (p.parser.isSet(p.rate)) {
        // Zero is allowed and means no streaming: DeviceEmulator::start() runs its timer only for
        // a rate above zero.
        const auto value = readReal(p.parser, p.rate, 0.0, EmulatorOptions::maxRate, error);
        if (!value)
            return failure(error);
        options.rate = *value;
    }
    if (p.parser.isSet(p.turnEvery)) {
        const auto value =
            readReal(p.parser, p.turnEvery, 1.0, EmulatorOptions::maxTurnEvery, error);
        if (!value)
            return failure(error);
        options.turnEvery = *value;
    }
    options.tilt = p.parser.isSet(p.tilt);
    if (p.parser.isSet(p.shift)) {
        const auto value = readInteger(p.parser, p.shift, 0, 90, error);
        if (!value)
            return failure(error);
        options.shiftPercent = int(*value);
    }
    // Seeds use the full unsigned 64-bit range, which the signed readInteger() cannot cover. The
    // option stays empty when no seed is given, so seed 0 is a real seed and differs from none,
    // where the emulator draws one itself.
    if (p.parser.isSet(p.seed)) {
        const QString text = p.parser.value(p.seed);
        bool ok = false;
        const quint64 value = text.toULongLong(&ok);
        if (!ok)
            return failure(QStringLiteral("--seed expects a whole number, not \"%1\".").arg(text));
        options.seed = value;
    }

    // Counters: each must be a positive whole number.
    const std::pair<const QCommandLineOption *, int *> counters[] = {
        {&p.malformedEvery, &faults.malformedEvery}, {&p.binaryEvery, &faults.binaryEvery},
        {&p.oversizedEvery, &faults.oversizedEvery}, {&p.closeAfter, &faults.closeAfter},
        {&p.abortAfter, &faults.abortAfter},
    };
    // Zero is refused because the checks below and the emulator read it as "off": "--close-after
    // 0" is an error, not a silent no. Each value goes straight into the plan, so the combination
    // checks that follow can use the counters.
    for (const auto &[option, target] : counters) {
        if (!p.parser.isSet(*option))
            continue;
        const auto value = readInteger(p.parser, *option, 1, maxCount, error);
        if (!value)
            return failure(error);
        *target = int(*value);
    }
    if (p.parser.isSet(p.malformedPercent)) {
        const auto value = readReal(p.parser, p.malformedPercent, 0.0, 100.0, error);
        if (!value)
            return failure(error);
        faults.malformedPercent = *value;
    }
    if (p.parser.isSet(p.malformedKind)) {
        const QString name = p.parser.value(p.malformedKind);
        const auto kind = malformedKindFromName(name);
        if (!kind) {
            return failure(QStringLiteral("Unknown malformed kind \"%1\"; the kinds are %2.")
                               .arg(name, malformedKindNames().join(QStringLiteral(", "))));
        }
        // Relies on the counter loop having filled malformedEvery. For the percentage it asks
        // whether the option was given, not for its value, so "--malformed-percent 0
        // --malformed-kind mixed" is accepted although nothing will be malformed.
        if (faults.malformedEvery == 0 && !p.parser.isSet(p.malformedPercent)) {
            return failure(QStringLiteral("--malformed-kind needs --malformed-every or "
                                          "--malformed-percent."));
        }
        faults.malformedKind = *kind;
    }
    // The seed feeds only the random draw for the percentage; with fixed intervals alone it would
    // change nothing, so it is refused instead of suggesting an effect.
    if (p.parser.isSet(p.seed) && !p.parser.isSet(p.malformedPercent))
        return failure(QStringLiteral("--seed only matters with --malformed-percent."));
    if (p.parser.isSet(p.oversizedBytes)) {
        // At least a frame's own size, at most what a test could sensibly want to send.
        const auto value = readInteger(p.parser, p.oversizedBytes, 4096, 64 * 1024 * 1024, error);
        if (!value)
            return failure(error);
        // The size is checked first, so "--oversized-bytes 100" on its own complains about the
        // range and not about the missing --oversized-every.
        if (faults.oversizedEvery == 0)
            return failure(QStringLiteral("--oversized-bytes needs --oversized-every."));
        faults.oversizedBytes = qsizetype(*value);
    }
    // Compared only after both counters are stored, so the order on the command line makes no
    // difference.
    if (faults.closeAfter > 0 && faults.abortAfter > 0)
        return failure(QStringLiteral("Choose either --close-after or --abort-after, not both."));
    return result;
}

// Qt takes the program name for the usage line from the application object, so one must exist
// before this is called.
QString helpText()
{
    Parser p;
    QString text = p.parser.helpText();
    // A raw string: line breaks and indentation come out exactly as typed, and quotes need no
    // escaping. A closing parenthesis directly followed by a double quote would end it early, so
    // keep that pair out of the text.
    text += QStringLiteral(R"(
Scenarios (switch with the text command "mode:<name>"):
  empty    Nobody on the mat: no pressure, clinical sensors without contact
           (valid: false). The dashboard waits for readings.
  supine   Lying on the back: symmetric sacral and pelvic load, normal skin
           temperatures. The dashboard shows the safe state.
  left     Turned onto the left side: the left columns carry most of the load
           (peak 3300). The dashboard advises relieving the left side.
  right    The same on the right side.
  hotspot  One sacral cell persistently above 3500 and a warm sacral sensor
           (37.5 to 37.7 C). Elevated pressure first, then the prolonged
           pressure alert from the third frame on.
  rolling  The load rolls from the left edge to the right edge and back every
           8 seconds.

Commands the emulator answers (WebSocket text messages, exact characters):
  snapshot      Send a frame at once.
  mode:<name>   Play that scenario from now on; later frames report it in
                "status"."mode". Unknown names are ignored (noted on stderr).

Output: the first line on stdout is "Listening on ws://<address>:<port>";
connections, commands and faults are logged on stderr.

Examples:
  varnelo-device-emulator
  varnelo-device-emulator --port 0 --scenario hotspot
  varnelo-device-emulator --malformed-every 10 --malformed-kind mixed
  varnelo-device-emulator --rate 2000 --malformed-percent 5 --seed 7   (a flood)
  varnelo-device-emulator --oversized-every 20
  varnelo-device-emulator --close-after 50
  varnelo-device-emulator --silent
)");
    return text;
}
