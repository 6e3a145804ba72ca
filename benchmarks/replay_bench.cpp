// Replay figures on a generated 24-hour session (one reading every 120 ms, 720 000 readings, a
// care event every 20 minutes, a link loss every 2 hours):
//  - opening the session (walking the times of every reading once, reading its events);
//  - seek to shown: the moment at a random position rebuilt (reading, 30 minutes of history,
//    streak, care status) and everything the screen draws from it computed (summary, trend
//    lines, care log), median and worst of 50 seeks (goal: under 100 ms);
//  - the same through the dashboard itself: startReplay (the reading times are walked on another
//    thread), then seeks that refresh every panel;
//  - playing at 600x: the cost of one 120 ms tick (72 s of readings).
// replay_bench [--keep DIR] keeps (and reuses) the generated database in DIR.

#include "app/bedside_wiring.h"
#include "models/random_source.h"
#include "services/history_trend_series.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "services/recording/replay_session.h"
#include "support/harness.h"
#include "viewmodels/replay_controller.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Shared by the generator and the random seeks. A kept database is reused by later runs, so
// changing this value would send the seeks outside the day stored there.
const Timestamp dayStart(std::chrono::seconds(1'765'000'000));
constexpr qint64 perDay = 24LL * 3600 * 1000 / 120;

// Writes the whole day as one session through `RecordingWriter`, with care and link events mixed
// in at fixed reading counts, then folds the log into the database file. Everything depends on the
// index `i`, so events keep their place relative to the readings.
void generate(const QString &dir)
{
    SystemRandomSource random(11);
    RecordingSettings settings;
    settings.dataDir = dir;
    // 2 097 152 places, enough for all 720 000 readings and their events even if the writer lags
    // behind this loop.
    settings.queueCapacity = 1 << 21;
    settings.retention = std::chrono::days(100000);
    settings.simulatedRetention = std::chrono::days(100000);
    QElapsedTimer timer;
    timer.start();
    RecordingWriter writer(settings, dayStart);
    QObject::connect(&writer, &RecordingWriter::faulted, [](RecordingFault, const QString &detail, bool) {
        std::printf("recording failed: %s\n", qPrintable(detail));
    });
    writer.startSession(QStringLiteral("ws://127.0.0.1:1"), false);
    const char *const states[] = {"on_schedule -> due_soon", "due_soon -> overdue",
                                  "overdue -> on_schedule"};
    for (qint64 i = 0; i < perDay; ++i) {
        // The extra 0 to 996 microseconds make the spacing slightly uneven. They stay far below
        // the 120 ms step, so times keep rising.
        const Timestamp at = dayStart + std::chrono::microseconds(i * 120'000 + i % 997);
        const MatReading simulated = MatReading::simulated(random, at);
        writer.pushReading(MatReading(simulated.pressures(), simulated.temperatures(),
                                      simulated.ntcValid(), at, false));
        // 10 000 readings of 120 ms are 20 minutes. `k` numbers these events: 0, 1 and 2 give the
        // three state changes in turn, 3 gives a reposition, and every fourth one after that is a
        // reposition too.
        if (i % 10000 == 0) {
            const qint64 k = i / 10000;
            if (k % 4 == 3)
                writer.pushEvent(RecordedEvent {at, QStringLiteral("reposition_detected"),
                                                QStringLiteral("zone=zone_sacrum")});
            else
                writer.pushEvent(RecordedEvent {at, QStringLiteral("care_state"),
                                                QString::fromLatin1(states[k % 3])});
        }
        if (i % 60000 == 0)
            writer.pushEvent(RecordedEvent {at, QStringLiteral("connection_lost"), {}});
        // The link returns 150 readings, or 18 s, after each loss. Readings go on being written in
        // between.
        if (i % 60000 == 150)
            writer.pushEvent(RecordedEvent {at, QStringLiteral("connection_back"), {}});
    }
    writer.endSession(QStringLiteral("closed"));
    writer.stop();
    // No event loop runs at this point, so anything posted to this thread while the day was
    // written is delivered here, with the writer still alive.
    QCoreApplication::processEvents();
    const QString name = QUuid::createUuid().toString();
    {
        // The handle and its query must be gone before `removeDatabase()`, hence the scope. The
        // checkpoint empties the write-ahead log, so the size printed below is that of the settled
        // database. Its time is included in the seconds printed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dir).filePath(recordingFileName()));
        db.open();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QSqlDatabase::removeDatabase(name);
    std::printf("24 h database: %lld readings written in %.1f s; %lld bytes\n",
                static_cast<long long>(perDay), timer.nsecsElapsed() / 1e9,
                static_cast<long long>(RecordingReader::bytesUsed(dir)));
}

struct Figures
{
    double median = 0;
    double worst = 0;
};

// Takes the vector by value because it sorts it. The vector must not be empty. For an even count
// the median is the upper of the two middle values: with 50 seeks, index 25, the 26th smallest.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

// Gets a database first, generated or reused, then times `ReplaySession` directly and finally the
// same session through the dashboard. The difference between the two seek figures shows what
// refreshing the panels adds. A session that cannot be opened or a replay that cannot start ends
// the run with 1, as a missed goal does.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temporary;
    // The writer makes the folder itself, private, as it does for real recordings.
    const QString dir
        = bench::keptFolder(args, QDir(temporary.path()).filePath(QStringLiteral("day")));
    // Any session already in the folder is enough to skip generation. After a change to
    // `generate()`, a kept folder has to be emptied for the change to show.
    if (RecordingReader(dir).sessions().isEmpty())
        generate(dir);
    else
        std::printf("reusing the database in %s (%lld bytes)\n", qPrintable(dir),
                    static_cast<long long>(RecordingReader::bytesUsed(dir)));
    const qint64 sessionId = RecordingReader(dir).sessions().value(0).id;
    bool goalsMet = true;

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<ReplaySession> session = ReplaySession::open(dir, sessionId, {});
    if (!session) {
        std::printf("cannot open the session\n");
        return 1;
    }
    std::printf("open the 24 h session: %.1f ms (%lld readings, %lld events)\n",
                timer.nsecsElapsed() / 1e6, static_cast<long long>(session->info().readingCount),
                static_cast<long long>(session->events().size()));

    SystemRandomSource random(5);
    // Captures the generator by reference, so the dashboard seeks continue its sequence and do not
    // repeat the moments used for the bare session.
    const auto randomMoment = [&random] {
        return dayStart + std::chrono::seconds(random.nextInt(24 * 3600));
    };
    {
        std::vector<double> ms;
        for (int s = 0; s < 50; ++s) {
            const Timestamp at = randomMoment();
            // The timer covers the seek and everything derived from it. Storing the figure comes
            // before the check for missing data, which only prints a message.
            timer.restart();
            session->seek(at);
            const SensorHistorySummary summary = session->history().summarize(HistoryWindow::fifteenMinutes);
            const TrendSeriesSet lines = historyTrendSeries(session->history(), HistoryWindow::fifteenMinutes);
            const CareStatus care = session->careStatus();
            const std::deque<CareEvent> log = session->careEvents();
            ms.push_back(timer.nsecsElapsed() / 1e6);
            if (lines.peakPressure.isEmpty() || !session->reading())
                std::printf("nothing to show at a seek\n");
            (void)summary;
            (void)care;
            (void)log;
        }
        const Figures f = figures(ms);
        std::printf("seek to shown data (50 random seeks, wall): median %.1f ms, worst %.1f ms "
                    "(goal < 100)\n", f.median, f.worst);
        goalsMet = goalsMet && f.worst < 100;
    }
    {
        // 72 s of readings per tick at 600x.
        std::vector<double> ms;
        // Starts two hours in, so the first tick already has a full history behind it. 100 ticks
        // of 72 s cover two more hours, ending at hour four, well inside the day.
        session->seek(dayStart + 2h);
        for (int t = 0; t < 100; ++t) {
            timer.restart();
            // Moves on from the current position, as playing does, where a seek jumps. One tick
            // passes 600 readings, since 600 times 120 ms is 72 s.
            session->advanceTo(session->position() + 72s);
            (void)historyTrendSeries(session->history(), HistoryWindow::fifteenMinutes);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        const Figures f = figures(ms);
        std::printf("one 600x tick (72 s of readings): median %.1f ms, worst %.1f ms\n", f.median,
                    f.worst);
    }
    // Closes this session before the dashboard opens the same recording, so the two do not
    // overlap.
    session.reset();

    {
        const Theme theme(loadFonts());
        // Started on the simulation: no connection attempt from a benchmark.
        BedsideWiring bedside(theme, QLocale(QLocale::English), {}, Bedside::Start::simulate);
        DashboardScreen &screen = bedside.screen();
        screen.resize(1400, 900);
        screen.show();
        screen.setRecordingsFolder(dir);
        timer.restart();
        QString reason;
        if (!screen.startReplay(sessionId, &reason)) {
            std::printf("startReplay failed: %s\n", qPrintable(reason));
            return 1;
        }
        std::printf("startReplay on the dashboard (the window waits this long): %.1f ms\n",
                    timer.nsecsElapsed() / 1e6);
        // Events have to be processed here for the result of the other thread to reach the
        // controller. The timer still runs from before `startReplay()`, so the figure printed next
        // includes that call.
        while (!screen.replayController()->hasExactHistory())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("reading times walked in the background, exact history after %.1f ms\n",
                    timer.nsecsElapsed() / 1e6);
        std::vector<double> ms;
        for (int s = 0; s < 50; ++s) {
            const Timestamp at = randomMoment();
            timer.restart();
            // No events are processed between these seeks, so repaints the panels leave to the
            // event loop are not part of the figure.
            screen.replayController()->seek(at);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        const Figures f = figures(ms);
        std::printf("seek to shown on the dashboard (every panel refreshed, 50 seeks, wall): "
                    "median %.1f ms, worst %.1f ms (goal < 100)\n", f.median, f.worst);
        goalsMet = goalsMet && f.worst < 100;
        // Ends the replay while the screen and its controller still exist; `bedside` is destroyed
        // at the end of this block.
        screen.stopReplay();
    }
    std::printf(goalsMet ? "all goals met\n" : "SOME GOALS MISSED\n");
    return goalsMet ? 0 : 1;
}
