/*
 * Runs the ward station from the parsed line to the exit code. The line and the stored settings
 * give a ward, which is checked before any window opens. A WardStation is then fed either by a
 * WardStationLink or by a SyntheticWard, never both, and a StationWindow shows it. The feed starts
 * after the window is shown and the station started, and the link is stopped once the event loop
 * ends.
 */
#include "app/station_launcher.h"

#include "app/console.h"
#include "app/early_start.h"
#include "app/termination_signals.h"
#include "app/ward_command_line.h"
#include "core/logging/log_categories.h"
#include "core/clock_and_timers.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/synthetic_ward.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_link.h"
#include "viewmodels/ward_texts.h"
#include "app/app.h"
#include "views/station/station_window.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QApplication>
#include <QDir>
#include <QTime>

#include <cstdio>

int runStation(QApplication &application, const QList<CommandLineExtension> &extensions)
{
    // Made first, so that a signal during the set-up below waits in the pipe and is acted on once
    // exec() runs the event loop.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&application](int) {
                         application.closeAllWindows();
                         application.quit();
                     });
    const EarlyStart start(application.arguments(), extensions, DataFolderUse::settingsOnly);
    if (const std::optional<int> exitCode = start.report())
        return *exitCode;
    const QCommandLineParser &parser = start.parser();
    const AppSettings &stored = start.stored();
    const QString languageCode = start.languageCode();
    const AppLocalizations l10n{QLocale(languageCode)};

    const std::optional<int> syntheticBeds = syntheticBedsFromLine(parser);
    // The stored ward settings with the line over them, as at the bedside; a station's own ID
    // goes where a bed's would.
    const WardChoice chosen = wardChoice(parser, stored.ward);
    WardConfig ward = chosen.config;
    if (ward.bedId.isEmpty())
        ward.bedId = QStringLiteral("station");
    if (!syntheticBeds) {
        // wardChoice() checked the configuration before the default bed ID was filled in, so an
        // enabled one is checked again; otherwise chosen.problem can still tell of a stored
        // address that does not read.
        const std::optional<WardConfigProblem> problem
            = ward.isEnabled() ? validateWardConfig(ward) : chosen.problem;
        if (problem) {
            printLine(stderr, wardProblemText(*problem, l10n));
            return CommandLineOutcome::usageErrorExitCode;
        }
        // Having no address is no problem to wardChoice(), but a station without one has nothing
        // to subscribe to.
        if (!ward.isEnabled() || ward.wardId.isEmpty()) {
            printLine(stderr, l10n.text(QStringLiteral("station_error_no_ward")));
            return CommandLineOutcome::usageErrorExitCode;
        }
    } else if (ward.wardId.isEmpty()) {
        ward.wardId = QStringLiteral("demo");
    }

    Theme theme(loadFonts(), themeModeFor(stored.theme, QTime::currentTime()));
    applyApplicationTheme(application, theme);
    const auto clock = std::make_shared<SystemClockAndTimers>();
    WardStation station(ward.wardId, ward.bedId, clock);
    CareAlerts alerts;
    // Declared after the station and the clock, so the feed is destroyed before what it was given.
    std::unique_ptr<WardStationLink> link;
    std::unique_ptr<SyntheticWard> synthetic;
    if (syntheticBeds) {
        // With made-up beds there is no link, so the connected state is set here.
        station.setBrokerConnected(true);
        synthetic = std::make_unique<SyntheticWard>(station, clock, *syntheticBeds);
    } else {
        link = std::make_unique<WardStationLink>(ward, station, *clock);
    }
    StationWindow window(station, theme, QLocale(languageCode), &alerts);
    if (synthetic)
        window.markSynthetic();
    window.show();
    station.start();
    if (synthetic)
        synthetic->start();
    if (link)
        link->start();
    const int status = application.exec();
    if (link)
        link->stop();
    return status;
}
