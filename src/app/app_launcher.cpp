#include "app/app_launcher.h"

#include "app/console.h"
#include "app/early_start.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "app/ward_command_line.h"
#include "core/logging/log_categories.h"
#include "core/settings/settings_store.h"
#include "models/reposition_monitor.h"
#include "services/recording/recorder.h"
#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_log.h"
#include "viewmodels/care_controller.h"
#include "core/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/settings_keeper.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/ward_link.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/settings_link.h"
#include "views/theme_switcher.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/temperature_section.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/ward_status_pill.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

QList<CommandLineExtension> extensionsOf(const QList<StartupCommand> &commands)
{
    QList<CommandLineExtension> extensions;
    for (const StartupCommand &command : commands)
        extensions << command.commandLine;
    return extensions;
}

} // namespace

QString noWindowSystemText(const QStringList &arguments)
{
    const AppLocalizations messages{QLocale(messageLanguage(arguments))};
    return messages.text(QStringLiteral("cli_error_no_display"));
}

StartKind startKind(const QStringList &arguments, const QList<StartupCommand> &commands)
{
    const AppLocalizations messages{QLocale(messageLanguage(arguments))};
    QCommandLineParser parser;
    if (parseCommandLine(arguments, messages, programCommandLineContext(), extensionsOf(commands),
                         parser)
            .action
        != CommandLineOutcome::Action::run)
        return StartKind::console;
    for (const StartupCommand &command : commands) {
        if (command.runsWithoutWindow && command.runsWithoutWindow(parser)) {
            return command.drawsText && command.drawsText(parser) ? StartKind::offscreenGui
                                                                  : StartKind::console;
        }
    }
    return StartKind::window;
}

int runWithoutWindow(const QStringList &arguments, const QList<StartupCommand> &commands)
{
    // A command stopped by SIGTERM or SIGINT stops between two steps and leaves no partial file.
    TerminationSignals termination;
    const EarlyStart start(arguments, extensionsOf(commands));
    if (const std::optional<int> exitCode = start.report())
        return *exitCode;
    const AppLocalizations l10n{QLocale(start.languageCode())};
    for (const StartupCommand &command : commands) {
        if (!command.run)
            continue;
        if (const std::optional<int> exitCode
            = command.run({start.parser(), *start.folder(), start.stored(), l10n}))
            return *exitCode;
    }
    return 0;
}

int runVarnelo(QApplication &application, const QList<StartupCommand> &commands)
{
    const QStringList arguments = application.arguments();
    if (startKind(arguments, commands) != StartKind::window)
        return runWithoutWindow(arguments, commands);
    // Installed before anything is recorded: from here on SIGTERM and SIGINT close the window
    // the ordinary way.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&application](int number) {
                         qCInfo(lcSettings, "signal %d received; closing", number);
                         application.closeAllWindows();
                         application.quit();
                     });

    const EarlyStart early(arguments, extensionsOf(commands));
    if (const std::optional<int> exitCode = early.report())
        return *exitCode;
    const CommandLineOptions &options = early.options();
    const DataFolder &folder = *early.folder();
    const bool readOnlyFolder = early.folderReadOnly();
    const SettingsStore store(SettingsStore::filePathIn(folder.path()));
    const AppSettings &stored = early.stored();
    const QString languageCode = early.languageCode();
    const QCommandLineParser &parser = early.parser();
    const AppLocalizations l10n{QLocale(languageCode)};
    for (const StartupCommand &command : commands) {
        if (!command.run)
            continue;
        if (const std::optional<int> exitCode = command.run({parser, folder, stored, l10n}))
            return *exitCode;
    }

    if (readOnlyFolder) {
        // The live view works without the folder; recording says (under the header) that it
        // cannot write and starts by itself once the folder can be written.
        qCWarning(lcSettings, "%s", qPrintable(early.folderProblem()));
    }
    // The ward: checked before anything opens, so that a bad address or an unsafe key file ends
    // the start with its reason instead of a window that silently publishes nothing.
    const WardChoice wardChosen = wardChoice(parser, stored.ward);
    if (wardChosen.problem) {
        if (wardChosen.fromLine) {
            printLine(stderr, wardProblemText(*wardChosen.problem, l10n));
            return CommandLineOutcome::usageErrorExitCode;
        }
        // Stored settings (perhaps edited by hand, or a key file whose permissions changed):
        // the bedside still starts; the settings window shows the problem where it is mended.
        qCWarning(lcWard, "the stored ward settings are not used: %s",
                  qPrintable(wardProblemText(*wardChosen.problem, l10n)));
    }
    const WardConfig ward = wardChosen.isEnabled() ? wardChosen.config : WardConfig{};

    // A read-only folder cannot hold the lock; the one in the user's runtime folder still keeps a
    // second window of the folder away.
    SingleInstance instance(folder.path());
    switch (instance.start()) {
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::raisedOther:
        printLine(stdout, l10n.text(QStringLiteral("already_running"),
                                {{QStringLiteral("path"), folder.path()}}));
        return 0;
    case SingleInstance::Role::otherNotAnswering:
        printLine(stderr, l10n.text(QStringLiteral("already_running_no_answer"),
                                {{QStringLiteral("path"), folder.path()}}));
        return 1;
    }
    early.discardStoredSettingsIfAsked();

    const QString defaultUrl = QString::fromLatin1(productionSocketUrl);
    // A stored URL is checked again: the file may have been edited by hand.
    const QString socketUrl = options.socketUrl.value_or(
        normalizeSocketUrl(stored.socketUrl, defaultUrl).value_or(defaultUrl));
    const PatientPostureMode postureMode = options.postureMode.value_or(stored.postureMode);
    const HistoryWindow historyWindow = stored.historyWindow;
    const bool autoReconnect = stored.autoReconnect;
    auto controllerFactory = [socketUrl, postureMode, historyWindow,
                              autoReconnect](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.initialSocketUrl = socketUrl;
        auto controller = std::make_unique<DashboardController>(locale, std::move(seams));
        controller->setAutoReconnect(autoReconnect);
        controller->setPostureMode(postureMode);
        controller->setHistoryWindow(historyWindow);
        return controller;
    };

    // The palette follows the stored choice from the first paint, and changes in place while the
    // window is open: from the settings, and at 20:00 and 07:00 with the time-of-day choice.
    Theme theme(loadFonts());
    const auto themeClock = std::make_shared<SystemClockAndTimers>();
    ThemeSwitcher themes(theme, stored.theme, themeClock);
    // A missing typeface or icon font is not fatal; say once what is used instead.
    if (!theme.fonts().interAvailable)
        qWarning("Inter typeface not found; using %s", qPrintable(theme.fonts().textFamily));
    if (!theme.hasIconFont())
        qWarning("No Material Icons font found; icons are left blank");
    applyApplicationTheme(application, theme);

    AppStart start;
    start.locale = QLocale(languageCode);
    start.bedsideStart = options.simulate ? Bedside::Start::simulate : Bedside::Start::connect;
    // Declared before the window, so that the window (and its link to the recorder) goes first and
    // the recorder then closes the session and writes what is queued.
    SystemClockAndTimers recordingClock;
    RecordingSettings recordingSettings;
    recordingSettings.dataDir = folder.path();
    recordingSettings.retention = std::chrono::days(stored.recordingRetentionDays);
    // Measured with recording_io_bench (docs/performance.md): at 5 readings a second, a commit a
    // second on 1 KB pages writes about 1.5 KB per reading instead of 8.3 KB (commits every
    // 250 ms on 4 KB pages), which spares the flash of a bedside computer; a crash still loses
    // at most a second. Existing files keep their page size.
    recordingSettings.commitInterval = std::chrono::milliseconds(1000);
    recordingSettings.pageSize = 1024;
    // The session row's running figures every 10 commits instead of every commit: about 200
    // bytes less per reading (docs/performance.md); readers count the readings since.
    recordingSettings.sessionRowEveryCommits = 10;
    Recorder recorder(recordingSettings, recordingClock);

    App window(theme, start, controllerFactory);
    DashboardScreen &screen = *window.screen();
    window.bedside().setRecorder(&recorder);
    SettingsKeeper keeper(store, stored, screen.controller());

    // The repositioning intervals and alert sound: restored, and kept when the user changes them.
    CareController &care = screen.careController();
    RepositionSettings careSettings = care.settings();
    careSettings.setInterval(PatientPostureMode::supine,
                             std::chrono::minutes(stored.supineRepositionMinutes));
    careSettings.setInterval(PatientPostureMode::seated,
                             std::chrono::minutes(stored.seatedRepositionMinutes));
    careSettings.setAlertSound(stored.alertSound);
    care.restoreSettings(careSettings);
    screen.setReportLabels(stored.bedLabel, stored.patientLabel);
    QObject::connect(&care, &CareController::settingsChanged, &keeper,
                     [&keeper](const RepositionSettings &settings) {
                         keeper.setRepositioning(
                             int(settings.interval(PatientPostureMode::supine).count()),
                             int(settings.interval(PatientPostureMode::seated).count()),
                             settings.alertSound());
                     });
    screen.readingArea()->clinicalLayout()->temperatureSection()->setAsymmetryThreshold(
        stored.asymmetryThresholdC);
    // The Settings button: every choice applies at once and is stored as it is made.
    SettingsLink settingsLink(screen, keeper);
    QObject::connect(&settingsLink, &SettingsLink::themeChoiceChanged, &themes,
                     &ThemeSwitcher::setChoice);
    QObject::connect(&themes, &ThemeSwitcher::themeChanged, &window,
                     [&application, &theme] { applyThemeChange(application, theme); });
    if (!stored.windowGeometry.isEmpty() && !window.restoreGeometry(stored.windowGeometry))
        qCWarning(lcSettings, "the stored window geometry is unusable; using the default size");
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &App::raiseToFront);
    // The ward link publishes what this window's controllers hold; it leaves the broker (with
    // `offline` on purpose) before the window and the recorder go.
    std::unique_ptr<MosquittoTransport> wardTransport;
    std::unique_ptr<WardLink> wardLink;
    if (ward.isEnabled()) {
        const std::shared_ptr<ClockAndTimers> &clock = screen.controller().clock();
        wardTransport = std::make_unique<MosquittoTransport>(ward, WardLink::offlineMessage(ward),
                                                             *clock);
        wardLink = std::make_unique<WardLink>(
            ward, screen.controller(), care, *wardTransport, clock,
            QDir(folder.path()).filePath(QStringLiteral("ward-sequence")));
        QObject::connect(&recorder, &Recorder::eventRecorded, wardLink.get(),
                         &WardLink::recordedEvent);
        QObject::connect(wardLink.get(), &WardLink::stationAcknowledged, &care,
                         &CareController::recordStationAcknowledgement);
        // The care model ticks every second: often enough to tell the station about a replay.
        QObject::connect(&care, &CareController::changed, wardLink.get(),
                         [&screen, link = wardLink.get()] {
                             link->setReplaying(screen.isReplaying());
                         });
        // In the header's status row, in the language on show.
        auto *wardPill = new WardStatusPill(theme);
        screen.header()->addStatusPill(wardPill);
        const auto refreshWardPill = [wardPill, &screen, link = wardLink.get()] {
            wardPill->refresh(link->isConnected(), link->fault(),
                              AppLocalizations(screen.controller().locale()));
        };
        QObject::connect(wardLink.get(), &WardLink::statusChanged, wardPill, refreshWardPill);
        QObject::connect(&screen.controller(), &DashboardController::changed, wardPill,
                         refreshWardPill);
        refreshWardPill();
        wardLink->start();
    } else if (wardChosen.problem) {
        auto *wardPill = new WardStatusPill(theme);
        screen.header()->addStatusPill(wardPill);
        const auto refreshWardPill = [wardPill, &screen, problem = *wardChosen.problem] {
            const AppLocalizations shown(screen.controller().locale());
            wardPill->showUnusableSettings(wardProblemText(problem, shown), shown);
        };
        QObject::connect(&screen.controller(), &DashboardController::changed, wardPill,
                         refreshWardPill);
        refreshWardPill();
    }
    window.show();
    const int status = application.exec();
    if (wardLink)
        wardLink->stop();
    keeper.setWindowGeometry(window.saveGeometry());
    return status;
}
