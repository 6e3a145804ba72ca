#include "app/headless_bedside.h"
#include "app/ward_command_line.h"
#include "app/window_system.h"
#include "core/settings/app_settings.h"
#include "app/recording_commands.h"
#include "app/app_launcher.h"
#include "app/station_launcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// --list-sessions, --export-csv and --report: they work on the data folder without a window.
StartupCommand recordingStartupCommand()
{
    StartupCommand command;
    command.commandLine.options = [](const AppLocalizations &l10n) {
        return recordingOptions(l10n);
    };
    command.commandLine.takesPositionalArguments = recordingCommandTakesArguments;
    command.runsWithoutWindow = isRecordingCommand;
    command.drawsText = isReportCommand;
    command.run = [](const StartupContext &context) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        // The report measures adherence against the stored care plan.
        ShiftReportCare care;
        care.settings.setInterval(PatientPostureMode::supine,
                                  std::chrono::minutes(context.settings.supineRepositionMinutes));
        care.settings.setInterval(PatientPostureMode::seated,
                                  std::chrono::minutes(context.settings.seatedRepositionMinutes));
        care.startPosture = context.settings.postureMode;
        ShiftReportHeader header;
        header.bedLabel = context.settings.bedLabel;
        header.patientLabel = context.settings.patientLabel;
        return runRecordingCommand(context.parser, context.dataFolder.path(), context.l10n, out,
                                   err, care, header);
    };
    return command;
}

// The ward options; the launcher reads them back from the parser to start the ward link.
StartupCommand wardStartupCommand()
{
    StartupCommand command;
    command.commandLine = wardCommandLine();
    return command;
}

// Qt ends the process with qFatal (and so abort, a core dump) when its platform cannot reach a
// display, for example a DISPLAY naming an X server that is gone. While the application object is
// made, such a fatal message becomes the program's own clear message and exit status 1.
QByteArray noWindowSystemMessage;
QtMessageHandler previousHandler = nullptr;

void windowStartHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (type == QtFatalMsg) {
        std::fputs(noWindowSystemMessage.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// Makes the QApplication of a windowed role, or explains why no window can open: a clear message
// and status 1 instead of Qt's abort.
std::unique_ptr<QApplication> windowApplication(int &argc, char **argv,
                                                const QStringList &arguments)
{
    noWindowSystemMessage = noWindowSystemText(arguments).toUtf8() + '\n';
    if (!windowSystemConfigured(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                qEnvironmentVariable("DISPLAY"),
                                qEnvironmentVariable("WAYLAND_DISPLAY"))) {
        std::fputs(noWindowSystemMessage.constData(), stderr);
        return nullptr;
    }
    previousHandler = qInstallMessageHandler(windowStartHandler);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
    QApplication::setDesktopFileName(QStringLiteral("varnelo"));
    return application;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Varnelo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNELO_VERSION));

    // Headless: no QApplication (and so no display connection) is ever made.
    if (wantsHeadless(argc, argv)) {
        QCoreApplication application(argc, argv);
        const StartupCommand recording = recordingStartupCommand();
        return runHeadless(application, {recording.commandLine, wardCommandLine()},
                           {[recording](const QCommandLineParser &parser, const DataFolder &folder,
                                        const AppSettings &settings, const AppLocalizations &l10n) {
                               return recording.run({parser, folder, settings, l10n});
                           }});
    }

    const QList<StartupCommand> commands {recordingStartupCommand(), wardStartupCommand()};

    // The ward station: its own window, no device link. --help and errors still print first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (wantsStation(argc, argv) && startKind(arguments, commands) == StartKind::window) {
        const std::unique_ptr<QApplication> application = windowApplication(argc, argv, arguments);
        if (!application)
            return 1;
        return runStation(*application, {recordingStartupCommand().commandLine, wardCommandLine()});
    }

    // --help, --version, a bad line and the recording commands are for scripts: they must run
    // without a display server, so the kind of application is chosen before one exists.
    switch (startKind(arguments, commands)) {
    case StartKind::console: {
        QCoreApplication application(argc, argv);
        return runWithoutWindow(application.arguments(), commands);
    }
    case StartKind::offscreenGui: {
        // The report draws text into a PDF: fonts need a QGuiApplication, never a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return runWithoutWindow(application.arguments(), commands);
    }
    case StartKind::window:
        break;
    }
    const std::unique_ptr<QApplication> application = windowApplication(argc, argv, arguments);
    if (!application)
        return 1;
    return runVarnelo(*application, commands);
}
