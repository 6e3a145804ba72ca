// varnelo-recording-load DIR [INTERVAL_MS]
//
// Records numbered readings into DIR through the real recorder, one every INTERVAL_MS (default 2)
// on the system clock, forever. Reading n carries time n microseconds after a fixed origin and
// cells derived from n, so a test can tell exactly which readings made it to disk. After every
// commit it prints "committed <total>" on stdout.

#include "models/mat_reading.h"
#include "services/recording/recorder.h"
#include "core/clock_and_timers.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: varnelo-recording-load DIR [INTERVAL_MS]\n");
        return 2;
    }
    const int intervalMs = args.size() > 2 ? args[2].toInt() : 2;

    SystemClockAndTimers clock;
    RecordingSettings settings;
    settings.dataDir = args[1];
    settings.commitInterval = std::chrono::milliseconds(100);
    // As the window's recorder: the session row lags its readings by a few commits, so that a
    // kill shows the recovery and the reader counting them in.
    settings.sessionRowEveryCommits = 10;
    Recorder recorder(settings, clock);
    QObject::connect(&recorder, &Recorder::batchCommitted, [](qint64 committed) {
        std::printf("committed %lld\n", static_cast<long long>(committed));
        std::fflush(stdout);
    });
    QObject::connect(&recorder, &Recorder::statusChanged, [&recorder] {
        if (recorder.status().fault != RecordingFault::none) {
            std::fprintf(stderr, "fault: %s\n", qPrintable(recorder.status().faultDetail));
            QCoreApplication::exit(1);
        }
    });

    // Times start at a fixed origin, so every run numbers its readings the same way; each run is a
    // session of its own because the previous process never closed its session.
    const Timestamp origin = clock.wallNow();
    qint64 n = 0;
    auto timer = clock.startPeriodic(std::chrono::milliseconds(intervalMs), [&] {
        for (int i = 0; i < 4; ++i, ++n) {
            QList<int> cells;
            for (int c = 0; c < MatReading::pressureCellCount; ++c)
                cells.append(int((n + c) % 4096));
            const MatReading reading(cells, QList<double>(6, 20.0 + double(n % 1000) / 100.0),
                                     QList<bool>(6, true),
                                     origin + std::chrono::microseconds(n), false);
            recorder.record(reading, QStringLiteral("ws://127.0.0.1:9"));
        }
    });
    return app.exec();
}
