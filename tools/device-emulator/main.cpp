// varnelo-device-emulator: stands in for the pressure mat so that the dashboard, its tests and
// firmware authors can exercise the real WebSocket link without hardware.

#include "device_emulator.h"
#include "emulator_options.h"
#include "silent_listener.h"

#include <QCoreApplication>
#include <QTextStream>
#include <memory>

namespace {

// Opens a new text stream for each line. Qt::endl flushes it, so a process reading stdout or
// stderr through a pipe gets the line at once instead of when a buffer fills.
void printLine(FILE *stream, const QString &line)
{
    QTextStream out(stream);
    out << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object has to exist before arguments() is read below, and the version set
    // here is what --version prints.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnelo-device-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    // Parsing only reports what to do; the exits happen here: 0 after help or version, 2 for bad
    // arguments, and 1 further down when a server cannot start.
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.action) {
    case CommandLine::Action::showHelp:
        printLine(stdout, helpText());
        return 0;
    case CommandLine::Action::showVersion:
        printLine(stdout,
                  QStringLiteral("varnelo-device-emulator %1")
                      .arg(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLine::Action::fail:
        printLine(stderr, QStringLiteral("varnelo-device-emulator: %1").arg(commandLine.message));
        printLine(stderr, QStringLiteral("Try 'varnelo-device-emulator --help' for the options."));
        return 2;
    case CommandLine::Action::run:
        break;
    }

    const EmulatorOptions &options = commandLine.options;
    auto log = [](const QString &line) { printLine(stderr, line); };

    // Owns whichever server is chosen through the common QObject base, whose virtual destructor
    // ends either one. It is declared after the application object, so it is destroyed first,
    // while that object still exists.
    std::unique_ptr<QObject> server;
    QUrl url;
    if (options.silent) {
        auto listener = std::make_unique<SilentListener>(options.address, options.port);
        // Connected before start() so that a line logged during startup is not lost.
        QObject::connect(listener.get(), &SilentListener::logMessage, log);
        if (const auto error = listener->start()) {
            printLine(stderr, QStringLiteral("varnelo-device-emulator: %1").arg(*error));
            return 1;
        }
        // Read after start(), because port 0 lets the system choose a port that is known only once
        // listening, and before the move, which leaves `listener` null.
        url = listener->url();
        server = std::move(listener);
    } else {
        auto emulator = std::make_unique<DeviceEmulator>(options);
        QObject::connect(emulator.get(), &DeviceEmulator::logMessage, log);
        if (const auto error = emulator->start()) {
            printLine(stderr, QStringLiteral("varnelo-device-emulator: %1").arg(*error));
            return 1;
        }
        url = emulator->url();
        server = std::move(emulator);
    }

    // Scripts and tests read the port from this line, so it comes first and alone on stdout.
    printLine(stdout, QStringLiteral("Listening on %1").arg(url.toString()));
    if (!options.address.isLoopback()) {
        log(QStringLiteral("Warning: %1 is not a loopback address; other computers can connect.")
                .arg(options.address.toString()));
    }
    if (options.silent) {
        log(QStringLiteral("Silent: connections are accepted but the WebSocket handshake never "
                           "completes."));
    } else {
        log(QStringLiteral("Playing scenario %1 at %2 frames per second; commands: snapshot, "
                           "mode:<%3>")
                .arg(scenarioName(options.scenario))
                .arg(options.rate)
                .arg(scenarioNames().join(QLatin1Char('|'))));
    }
    return QCoreApplication::exec();
}
