// Recording figures in one run:
//  - GUI-thread cost of queuing one reading, against decoding one frame (goal: at most 0.1x);
//  - a 2000 readings/s flood: every reading stored, none dropped, event loop lateness (< 50 ms);
//  - bytes per stored reading in a generated 24-hour database (goal: at most 160);
//  - seek: the first reading at a random time, and the 30 minutes of history before it (100 ms);
//  - CSV export rate (goal: at least 100 000 rows/s);
//  - the shift report of 12 hours (goal: under 3 s).
// recording_bench [--keep DIR] keeps the generated database, the export and the report in DIR.

#include "core/clock_and_timers.h"
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "services/recording/csv_export.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "services/recording/shift_report.h"
#include "support/harness.h"
#include "support/recorded_readings.h"
#include "support/stepped_clock.h"
#include "support/timing.h"
#include "support/typical_frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <ctime>

using namespace std::chrono_literals;

namespace {

using bench::nsPer;
using bench::threadCpuSeconds;
using bench::typicalFrame;

} // namespace

// Runs the six measurements one after another and folds each result into `goalsMet` with `&&`, so
// a missed goal does not stop the later ones from running and printing. The first two work in
// temporary folders of their own. The third writes the generated day that the seek, export and
// report sections read back, so it has to come before them.
int main(int argc, char *argv[])
{
    // Set before the application object exists, because Qt picks its platform plugin while
    // constructing it. This replaces any value the caller had exported, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Declared at the top of `main` because its destructor deletes the folder. It has to outlive
    // every section that uses `root`.
    QTemporaryDir temporary;
    const QString root = bench::keptFolder(args, temporary.path());
    QDir().mkpath(root);
    const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    bool goalsMet = true;

    // 1. Queuing against decoding.
    {
        const QByteArray frame = typicalFrame();
        constexpr int n = 20000;
        QList<MatReading> decoded;
        // Reserving up front keeps list growth out of the decode time.
        decoded.reserve(n);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            const FrameDecodeResult result = decodeBinaryMessage(frame, english);
            // The conversion from JSON to a `MatReading` counts as part of decoding. Each reading
            // gets its own timestamp, one microsecond after the previous one.
            decoded.append(MatReading::fromJson(result.object(),
                                                Timestamp(std::chrono::microseconds(i))));
        }
        const double decodeNs = nsPer(timer, n);
        QTemporaryDir dir;
        // Time stands still: the flood and queue measurements drive it themselves.
        bench::SteppedClock clock;
        RecordingSettings settings;
        settings.dataDir = dir.path();
        // One more than the 20 000 readings queued below, so the queue has room for all of them
        // even if nothing is taken out during the loop.
        settings.queueCapacity = n + 1;
        Recorder recorder(settings, clock);
        // Restarted after the recorder is built, and read again before `close()`, so that setting
        // up and shutting down stay out of the cost per reading.
        timer.restart();
        for (int i = 0; i < n; ++i)
            recorder.record(decoded[i], QStringLiteral("ws://127.0.0.1:1"));
        const double queueNs = nsPer(timer, n);
        recorder.close();
        std::printf("queue one reading: %.0f ns; decode one frame: %.0f ns; ratio %.3f (goal <= 0.1)\n",
                    queueNs, decodeNs, queueNs / decodeNs);
        // The limit is relative: if decoding takes 50 000 ns, queuing may take up to 5000 ns.
        goalsMet = goalsMet && queueNs <= 0.1 * decodeNs;
    }

    // 2. A 2000 readings/s flood for five seconds through the real event loop.
    {
        QTemporaryDir dir;
        SystemClockAndTimers clock;
        RecordingSettings settings;
        settings.dataDir = dir.path();
        Recorder recorder(settings, clock);
        SystemRandomSource random(7);
        // One reading is generated here and reused with new timestamps, so the flood does not also
        // measure the generator.
        const MatReading sample = MatReading::simulated(random);
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 sent = 0;
        qint64 worstLateMs = 0;
        qint64 lastTickMs = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 nowMs = elapsed.elapsed();
            // Ticks are due 1 ms apart, so the excess over that is the lateness: a tick at 14 ms
            // after one at 10 ms is 3 ms late. Time is taken on entry, so a slow handler shows up
            // as lateness of the following tick.
            worstLateMs = std::max(worstLateMs, nowMs - lastTickMs - 1);
            lastTickMs = nowMs;
            // Catch up to 2000 per second of elapsed time.
            const qint64 due = elapsed.nsecsElapsed() * 2000 / 1'000'000'000;
            // `sent` is both the count and the index of the next reading. At 10 ms 20 readings are
            // due; if 16 were sent, this tick records four. Late ticks therefore make bigger
            // batches and do not lower the rate. The step of 500 microseconds spaces the
            // timestamps at 2000 per second.
            for (; sent < due; ++sent) {
                recorder.record(MatReading(sample.pressures(), sample.temperatures(),
                                           sample.ntcValid(),
                                           Timestamp(std::chrono::microseconds(sent * 500)), true),
                                simulationSource());
            }
            if (elapsed.elapsed() >= 5000)
                app.quit();
        });
        tick.start();
        app.exec();
        tick.stop();
        const qint64 dropped = recorder.status().droppedReadings;
        // The recorder is closed before the folder is counted, since readings still in its queue
        // would otherwise be missing from `stored`.
        recorder.close();
        const qint64 stored = bench::storedReadings(dir.path());
        std::printf("flood 2000/s for 5 s: %lld sent, %lld stored, %lld dropped; event loop at "
                    "most %lld ms late (goal < 50)\n",
                    static_cast<long long>(sent), static_cast<long long>(stored),
                    static_cast<long long>(dropped), static_cast<long long>(worstLateMs));
        goalsMet = goalsMet && dropped == 0 && stored == sent && worstLateMs < 50;
    }

    // 3. A 24-hour database at five readings a second, written through the writer.
    const QString dayDir = QDir(root).filePath(QStringLiteral("day"));
    // A kept folder may hold the day of an earlier run. Left in place, it would add to the
    // measured size and could put another session first in the list read below.
    QDir(dayDir).removeRecursively();
    const Timestamp dayStart(std::chrono::seconds(1'765'000'000));
    constexpr qint64 perDay = 24 * 3600 * 5;
    {
        SystemRandomSource random(11);
        RecordingSettings settings;
        settings.dataDir = dayDir;
        // 1 048 576 places for 432 000 readings: the loop pushes far faster than real time, and a
        // smaller queue could fill up.
        settings.queueCapacity = 1 << 20;
        // The day has a fixed date, so a short retention could make its readings count as expired,
        // depending on when the benchmark runs.
        settings.retention = std::chrono::days(100000);
        settings.simulatedRetention = std::chrono::days(100000);
        QElapsedTimer timer;
        timer.start();
        RecordingWriter writer(settings, dayStart);
        writer.startSession(QStringLiteral("ws://127.0.0.1:1"), false);
        for (qint64 i = 0; i < perDay; ++i) {
            // Adds 0 to 996 microseconds of unevenness to the 200 ms step. Times still rise when
            // the remainder wraps: reading 996 is at 199 200 996 and reading 997 at 199 400 000
            // microseconds.
            const Timestamp at = dayStart + std::chrono::microseconds(i * 200'000 + i % 997);
            const MatReading simulated = MatReading::simulated(random, at);
            writer.pushReading(MatReading(simulated.pressures(), simulated.temperatures(),
                                          simulated.ntcValid(), at, false));
            // Every 3000 readings is every ten minutes, which makes 144 events in the day.
            if (i % 3000 == 0)
                writer.pushEvent(RecordedEvent {at, QStringLiteral("note"), QStringLiteral("round")});
        }
        writer.endSession(QStringLiteral("closed"));
        writer.stop();
        // Read after `stop()`, so the rate covers finishing the writes and not just filling the
        // queue.
        const double seconds = timer.nsecsElapsed() / 1e9;
        const QString name = QUuid::createUuid().toString();
        {
            // The inner scope destroys the handle before `removeDatabase()`, which requires that
            // the connection is no longer in use. The random name avoids replacing another
            // connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(dayDir).filePath(recordingFileName()));
            db.open();
            // Moves the write-ahead log into the database file and cuts the log to zero length, so
            // that pages are not counted twice in the size.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QSqlDatabase::removeDatabase(name);
        const qint64 bytes = RecordingReader::bytesUsed(dayDir);
        std::printf("24 h database: %lld readings written in %.1f s (%.0f/s); %lld bytes, %.1f "
                    "bytes per reading including indexes and events (goal <= 160)\n",
                    static_cast<long long>(perDay), seconds, perDay / seconds,
                    static_cast<long long>(bytes), double(bytes) / perDay);
        goalsMet = goalsMet && double(bytes) / perDay <= 160;
    }

    RecordingReader reader(dayDir);
    // `value(0)` gives a default `SessionInfo` when the list is empty, where indexing would be out
    // of range.
    const SessionInfo day = reader.sessions().value(0);

    // 4. Seek: the reading at a random moment and the 30 minutes of history before it.
    {
        SystemRandomSource random(5);
        double worstMs = 0;
        double totalMs = 0;
        constexpr int seeks = 20;
        for (int s = 0; s < seeks; ++s) {
            const Timestamp at = dayStart + std::chrono::seconds(random.nextInt(24 * 3600));
            // CPU time of this thread, so waiting for the disk or for other processes is left out
            // of the seek figures.
            const double cpu = threadCpuSeconds();
            const QList<MatReading> history = reader.readings(day.id, at - 30min, at);
            const double ms = (threadCpuSeconds() - cpu) * 1e3;
            worstMs = std::max(worstMs, ms);
            totalMs += ms;
            // Thirty minutes hold about 9000 readings. Moments in the first half hour have less
            // history and are exempt. A short result is printed but does not affect the goals.
            if (history.size() < 8000 && at - dayStart > 30min)
                std::printf("unexpected history size %lld\n", static_cast<long long>(history.size()));
        }
        std::printf("seek with 30 min of history (~9000 readings), CPU time: mean %.1f ms, worst "
                    "%.1f ms (goal < 100)\n",
                    totalMs / seeks, worstMs);
        goalsMet = goalsMet && worstMs < 100;
    }

    // 5. CSV export of the whole day.
    {
        const QString out = QDir(root).filePath(QStringLiteral("export"));
        double cpu = threadCpuSeconds();
        qint64 visited = 0;
        // Walks the same readings without writing anything, which shows how much of the export's
        // CPU time is reading.
        reader.forEachReading(day.id, {}, {}, [&visited](const MatReading &) {
            ++visited;
            return true;
        });
        const double readCpu = threadCpuSeconds() - cpu;
        QElapsedTimer timer;
        timer.start();
        cpu = threadCpuSeconds();
        const CsvExportResult result = exportSessionCsv(reader, day, out);
        const double exportCpu = threadCpuSeconds() - cpu;
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("CSV export: %lld rows in %.2f s wall, %.2f s CPU: %.0f rows/s of CPU time "
                    "(goal >= 100000); reading alone %.2f s CPU%s\n",
                    static_cast<long long>(result.readingRows), seconds, exportCpu,
                    result.readingRows / exportCpu, readCpu,
                    result.error ? qPrintable(QStringLiteral("; ") + recordingErrorLogText(*result.error)) : "");
        // The rate is per second of CPU time: 432 000 rows may use at most 4.32 s. An export that
        // reports an error misses the goal whatever its rate.
        goalsMet = goalsMet && !result.error && result.readingRows / exportCpu >= 100000;
    }

    // 6. The report of a 12-hour shift.
    {
        const QString pdf = QDir(root).filePath(QStringLiteral("shift-12h.pdf"));
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuSeconds();
        const std::optional<RecordingError> error
            = writeShiftReport(reader, day, pdf, english, dayStart + 6h, dayStart + 18h);
        const double wall = timer.nsecsElapsed() / 1e9;
        std::printf("shift report, 12 hours (216000 readings): %.2f s wall, %.2f s CPU (goal < 3)%s\n",
                    wall, threadCpuSeconds() - cpu,
                    error ? qPrintable(QStringLiteral("; ") + recordingErrorLogText(*error)) : "");
        // Judged by wall time, unlike the seek and export goals, because this is how long somebody
        // waits for the report.
        goalsMet = goalsMet && !error && wall < 3;
    }
    std::printf(goalsMet ? "every goal met\n" : "a goal was missed\n");
    return goalsMet ? 0 : 1;
}
