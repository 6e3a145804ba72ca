// The bedside never waits for the record: a 24-hour CSV export launched from the sessions window
// while the dashboard shows and records the device emulator's readings (5 a second, over loopback
// WebSocket, through the real controller, publish throttle, recording link and recorder).
//
// Measured while the export runs: how late the event loop gets (a 10 ms timer; goal: never more
// than 50 ms late), the readings the controller published against those stored (goal: all), and
// the export's duration. Then the same export run on the GUI thread, as the window did before, for
// comparison. Opening the sessions window over the 24-hour session is measured too.
//
// export_while_live_bench [HOURS]   (default 24). Needs the device emulator of the same build tree
// (VARNELO_BUILD_DIR, or the tree this program is in). Everything stays on 127.0.0.1.

#include "../tests/tools/device_emulator_process.h"
#include "app/bedside_wiring.h"
#include "core/clock_and_timers.h"
#include "models/random_source.h"
#include "services/recording/csv_export.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "support/recorded_readings.h"
#include "viewmodels/dashboard_controller.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/sessions_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// How late a 10 ms timer fires, at worst, while `measuring` is set.
class LatenessProbe final
{
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double lateMs = double(now - m_last) / 1e6 - 10.0;
            m_last = now;
            if (m_measuring)
                m_worstMs = std::max(m_worstMs, lateMs);
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    void measure(bool on)
    {
        m_measuring = on;
        if (on)
            m_worstMs = 0;
    }
    double worstMs() const { return m_worstMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_measuring = false;
    double m_worstMs = 0;
};

// Runs the event loop for `span`.
void spin(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int hours = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 24;
    if (qEnvironmentVariableIsEmpty("VARNELO_BUILD_DIR"))
        qputenv("VARNELO_BUILD_DIR", QFileInfo(application.applicationDirPath() + "/..")
                                         .canonicalFilePath()
                                         .toLocal8Bit());
    QTemporaryDir root;
    const QString dataDir = QDir(root.path()).filePath(QStringLiteral("data"));
    const QString outDir = QDir(root.path()).filePath(QStringLiteral("export"));

    // A day of readings, written straight into the folder.
    const qint64 perDay = qint64(hours) * 3600 * 5;
    const Timestamp dayStart(std::chrono::seconds(1'765'000'000));
    {
        SystemRandomSource random(11);
        RecordingSettings settings;
        settings.dataDir = dataDir;
        settings.queueCapacity = 1 << 20;
        settings.pageSize = 1024;
        settings.retention = std::chrono::days(100000);
        settings.simulatedRetention = std::chrono::days(100000);
        RecordingWriter writer(settings, dayStart);
        writer.startSession(QStringLiteral("ws://127.0.0.1:1"), false);
        for (qint64 i = 0; i < perDay; ++i) {
            const Timestamp at = dayStart + std::chrono::microseconds(i * 200'000);
            const MatReading simulated = MatReading::simulated(random, at);
            writer.pushReading(MatReading(simulated.pressures(), simulated.temperatures(),
                                          simulated.ntcValid(), at, false));
            if (i % 3000 == 0)
                writer.pushEvent(RecordedEvent {at, QStringLiteral("note"), QStringLiteral("round")});
        }
        writer.endSession(QStringLiteral("closed"));
        writer.stop();
    }
    const qint64 daySession = RecordingReader(dataDir).sessions().value(0).id;

    DeviceEmulatorProcess emulator;
    if (const QString problem = emulator.start({QStringLiteral("--rate"), QStringLiteral("5")});
        !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    const QString url = emulator.url();

    Theme theme(loadFonts());
    SystemClockAndTimers recordingClock;
    RecordingSettings recording;
    recording.dataDir = dataDir;
    recording.retention = std::chrono::days(100000);
    recording.simulatedRetention = std::chrono::days(100000);
    // As the window's recorder (views/app_launcher.cpp).
    recording.commitInterval = 1000ms;
    recording.pageSize = 1024;
    Recorder recorder(recording, recordingClock);
    // Both URLs on loopback: nothing may reach for the device's own address.
    const DashboardControllerFactory factory = [url](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = url;
        seams.initialSocketUrl = url;
        return std::make_unique<DashboardController>(locale, std::move(seams));
    };
    auto bedside = std::make_unique<BedsideWiring>(theme, QLocale(QLocale::English), factory);
    bedside->setRecorder(&recorder);
    DashboardScreen *screen = &bedside->screen();
    screen->resize(1366, 768);
    screen->show();
    qint64 published = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &screen->controller(), &DashboardController::readingPublished, [&published] { ++published; });
    LatenessProbe probe;
    spin(5s);
    if (published == 0) {
        std::fprintf(stderr, "no reading arrived from %s\n", qPrintable(url));
        return 2;
    }

    // The machine's own noise: the same live dashboard with nothing else to do.
    probe.measure(true);
    spin(6s);
    const double idleLateMs = probe.worstMs();

    // Opening the window reads the list (and counts the gaps of the finished day once, in the
    // background).
    probe.measure(true);
    screen->openSessions();
    QEventLoop waitGaps;
    QObject::connect(screen->sessionsDialog(), &SessionsDialog::gapsUpdated, &waitGaps,
                     &QEventLoop::quit);
    QTimer::singleShot(60s, &waitGaps, &QEventLoop::quit);
    waitGaps.exec();
    const double openingLateMs = probe.worstMs();
    SessionsDialog *dialog = screen->sessionsDialog();
    SessionsDialog::Prompts prompts;
    prompts.chooseFolder = [&outDir](QWidget *, const QString &) { return outDir; };
    prompts.confirm = [](QWidget *, const QString &, const QString &) { return true; };
    dialog->setPrompts(prompts);
    dialog->selectSession(daySession);

    // The export from the window, on its own thread.
    const qint64 publishedBefore = published;
    probe.measure(true);
    QElapsedTimer exportTimer;
    exportTimer.start();
    QEventLoop waitExport;
    QObject::connect(dialog, &SessionsDialog::taskFinished, &waitExport, &QEventLoop::quit);
    dialog->exportSelected();
    waitExport.exec();
    const double exportSeconds = exportTimer.nsecsElapsed() / 1e9;
    const double exportLateMs = probe.worstMs();
    const QString message = dialog->messageText();
    const qint64 publishedDuring = published - publishedBefore;
    spin(2s);
    probe.measure(false);

    // The same export on the GUI thread, as the window ran it before: the loop stalls and the
    // throttle drops what arrives meanwhile.
    const qint64 publishedBeforeBlocking = published;
    probe.measure(true);
    exportTimer.restart();
    const qint64 blockingRows = [&] {
        RecordingReader reader(dataDir);
        return exportSessionCsv(reader, *reader.session(daySession),
                                QDir(root.path()).filePath(QStringLiteral("blocking")))
            .readingRows;
    }();
    const double blockingSeconds = exportTimer.nsecsElapsed() / 1e9;
    spin(2s);
    const double blockingLateMs = probe.worstMs();
    const qint64 publishedAcrossBlocking = published - publishedBeforeBlocking;
    const qint64 expectedAcrossBlocking = qint64((blockingSeconds + 2.0) * 5);
    probe.measure(false);

    // Every published reading must be on disk: stop counting and close in the same turn of the
    // loop, so that none can slip between.
    QObject::disconnect(counting);
    recorder.close();
    const qint64 stored = bench::storedReadings(dataDir, daySession);
    bedside.reset();

    std::printf("24 h export from the window while live (%d h, %lld readings, 5 readings/s live):\n",
                hours, static_cast<long long>(perDay));
    std::printf("  export on its own thread: %.2f s; %lld readings published meanwhile; event loop at "
                "most %.1f ms late (goal <= 50)\n",
                exportSeconds, static_cast<long long>(publishedDuring), exportLateMs);
    std::printf("  window's message: %s\n", qPrintable(QString(message).replace('\n', ' ')));
    std::printf("  opening the sessions window (gaps of the day counted): event loop at most %.1f ms "
                "late\n",
                openingLateMs);
    std::printf("  the live dashboard alone for 6 s on this machine: event loop at most %.1f ms late\n",
                idleLateMs);
    std::printf("  readings published %lld, stored %lld (goal: all stored)\n",
                static_cast<long long>(published), static_cast<long long>(stored));
    std::printf("  for comparison, the same export on the GUI thread: %.2f s, %lld rows; event loop "
                "%.1f ms late; %lld readings published over %.1f s where about %lld arrived\n",
                blockingSeconds, static_cast<long long>(blockingRows), blockingLateMs,
                static_cast<long long>(publishedAcrossBlocking), blockingSeconds + 2.0,
                static_cast<long long>(expectedAcrossBlocking));
    const bool met = exportLateMs <= 50 && stored == published
                     && message.startsWith(QStringLiteral("Exported %1 readings").arg(perDay));
    std::printf("goals %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
