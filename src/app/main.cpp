#include "app/headless_bedside.h"
#include "app/ward_command_line.h"
#include "core/settings/app_settings.h"
#include "app/recording_commands.h"
#include "app/app_launcher.h"
#include "app/station_launcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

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
        QApplication application(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
        QApplication::setDesktopFileName(QStringLiteral("varnelo"));
        return runStation(application, {recordingStartupCommand().commandLine, wardCommandLine()});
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
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
    QApplication::setDesktopFileName(QStringLiteral("varnelo"));
    return runVarnelo(application, commands);
}
