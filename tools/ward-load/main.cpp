// varnelo-ward-load --broker mqtts://127.0.0.1:PORT --certs DIR [--beds N] ...
//
// Made-up beds publishing to a ward's broker on this computer (see --help). Ends on Ctrl+C,
// SIGTERM or after --seconds, each bed leaving as a bedside does, and prints one summary line on
// stdout: "published beds=N states=S maps=M events=E dropped_maps=D dropped_events=F".
// Exit codes: 0 done, 1 the broker refused a bed (a fault that does not mend by itself), 2 bad
// options or files.

#include "app/termination_signals.h"
#include "core/localization/app_localizations.h"
#include "core/clock_and_timers.h"
#include "viewmodels/ward_texts.h"
#include "ward_load.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const WardLoadParse parse = parseWardLoadOptions(application.arguments());
    if (!parse.help.isEmpty()) {
        std::printf("%s", qPrintable(parse.help));
        return 0;
    }
    if (!parse.options) {
        std::fprintf(stderr, "varnelo-ward-load: %s\n", qPrintable(parse.error));
        return 2;
    }
    const WardLoadOptions &options = *parse.options;
    std::vector<WardConfig> beds;
    for (int i = 1; i <= options.beds; ++i) {
        WardConfig config;
        if (const auto problem = wardLoadBedConfig(options, i, config)) {
            std::fprintf(stderr, "varnelo-ward-load: %s\n", qPrintable(*problem));
            return 2;
        }
        beds.push_back(config);
    }

    TerminationSignals termination;
    SystemClockAndTimers clock;
    WardLoad load(options, std::move(beds), clock);
    int status = 0;
    bool stopped = false;
    const auto finish = [&](int code) {
        if (stopped)
            return;
        stopped = true;
        status = code;
        load.stop();
        const WardLoadCounts counts = load.counts();
        std::printf("published beds=%d states=%llu maps=%llu events=%llu dropped_maps=%llu "
                    "dropped_events=%llu\n",
                    options.beds, static_cast<unsigned long long>(counts.states),
                    static_cast<unsigned long long>(counts.maps),
                    static_cast<unsigned long long>(counts.events),
                    static_cast<unsigned long long>(counts.droppedMaps),
                    static_cast<unsigned long long>(counts.droppedEvents));
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&] { finish(0); });
    QObject::connect(&load, &WardLoad::allConnected, &application, [&] {
        std::fprintf(stderr, "varnelo-ward-load: all %d beds connected to %s\n", options.beds,
                     qPrintable(options.broker.url()));
    });
    // A refused identity or an untrusted broker does not mend by retrying: say so and end.
    const AppLocalizations english{QLocale(QLocale::English)};
    QObject::connect(&load, &WardLoad::faulted, &application,
                     [&](const QString &bed, WardFault fault) {
                         std::fprintf(stderr, "varnelo-ward-load: %s: %s\n", qPrintable(bed),
                                      qPrintable(wardFaultText(fault, english)));
                         if (fault != WardFault::unreachable)
                             finish(1);
                     });
    if (options.duration.count() > 0)
        QTimer::singleShot(options.duration, &application, [&] { finish(0); });
    load.start();
    const int code = application.exec();
    return stopped ? status : code;
}
