// The whole dashboard under a flooding device: the device emulator, a separate process, streams
// 2000 frames a second with 10 % of them malformed to the application window (the same App,
// screen, panels, controller and WebSocket channel the program runs) on the offscreen platform,
// for 60 s. Reports what a bedside screen needs to survive that:
//  - CPU used by the dashboard process (and, apart, by the emulator),
//  - frames received and readings published per second (the throttle allows about 8),
//  - the worst lateness of the event loop, from a 10 ms timer that measures how late each of its
//    own ticks is (goal: never more than 50 ms),
//  - peak memory (VmHWM) and resident memory every 5 s (goal: flat once the flood runs).
//
// Run inside a private network namespace, where nothing can leave the machine:
//   unshare -n sh -c 'ip link set lo up; QT_QPA_PLATFORM=offscreen dashboard_flood_bench'
// Optional arguments: seconds (default 60), frames per second (default 2000), malformed percent
// (default 10), path of varnelo-device-emulator (default: found in this build tree).
// Exit status: 0 when both goals are met, 1 when one is missed, 2 when the run could not be made.

#include "app/app.h"
#include "support/harness.h"
#include "support/timing.h"
#include "viewmodels/websocket_channel.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/dashboard_header.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds probePeriod{10};
constexpr std::chrono::milliseconds lateLimit{50};
constexpr std::chrono::seconds sampleEvery{5};
// Resident memory may move by allocator noise, but it must not climb with the frame count: over
// a minute a leak of only 10 bytes a frame would already add more than this.
constexpr long flatLimitKiB = 1024;
// The first samples include the link's buffers warming up and the panels' first layouts.
constexpr int warmUpSamples = 2;

using bench::Memory;
using bench::memoryNow;
using bench::percentile;
using bench::processCpuSeconds;

// Time the calling thread spent runnable but waiting for a core, from the scheduler's own
// accounting (/proc/thread-self/schedstat, second field). Opened once, from the GUI thread.
class RunQueueWait final
{
public:
    RunQueueWait()
        : m_fd(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {}
    ~RunQueueWait()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RunQueueWait(const RunQueueWait &) = delete;
    RunQueueWait &operator=(const RunQueueWait &) = delete;

    bool isAvailable() const { return m_fd >= 0; }
    std::chrono::nanoseconds now() const
    {
        char text[128] = {};
        if (m_fd < 0 || pread(m_fd, text, sizeof text - 1, 0) <= 0)
            return std::chrono::nanoseconds(0);
        const QList<QByteArray> fields = QByteArray(text).simplified().split(' ');
        return std::chrono::nanoseconds(fields.value(1).toLongLong());
    }

private:
    int m_fd;
};

rusage threadUsage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage;
}

// User plus system time of another process, from /proc/<pid>/stat (fields 14 and 15).
double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields after it are plain.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

QString defaultEmulatorPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../tools/device-emulator/varnelo-device-emulator"));
}

// Measures how late the event loop runs a timer: re-armed after each tick, so every tick's
// lateness is its own, whatever happened before. It also takes the GUI thread's CPU time over
// each interval: on a loaded machine a tick can be late because the process waited for a core,
// not because the dashboard kept its loop busy; the CPU time and the time spent waiting for a
// core tell the two apart.
class LatenessProbe final : public QObject
{
public:
    LatenessProbe()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start(Clock::time_point origin)
    {
        m_origin = origin;
        arm();
    }
    void stop() { m_timer.stop(); }

    const std::vector<double> &latenessMs() const { return m_latenessMs; }
    double worstMs() const { return m_worstMs; }
    double worstAtSeconds() const { return m_worstAtSeconds; }
    // GUI thread CPU time spent in the interval that ended with the worst tick.
    double cpuInWorstMs() const { return m_cpuInWorstMs; }
    // Most GUI thread CPU time spent in any one interval, less the probe period: how long the
    // dashboard's own work can have held up a tick.
    double busiestOverrunMs() const { return m_busiestOverrunMs; }
    // Time spent waiting for a core in the interval that ended with the worst tick.
    double runQueueWaitInWorstMs() const { return m_waitInWorstMs; }
    // The worst lateness left once the time spent waiting for a core is taken off: what the
    // event loop itself is to blame for.
    double worstOwnLatenessMs() const { return m_worstOwnMs; }
    bool hasRunQueueWait() const { return m_runQueue.isAvailable(); }
    // In the interval behind worstOwnLatenessMs(): the GUI thread's major page faults (pages
    // read from disk) and voluntary context switches (times it slept or blocked).
    long majorFaultsInWorstOwn() const { return m_majorFaultsInWorstOwn; }
    long voluntarySwitchesInWorstOwn() const { return m_switchesInWorstOwn; }

private:
    void arm()
    {
        m_armedAt = Clock::now();
        m_cpuAtArm = bench::threadCpuSeconds();
        m_waitAtArm = m_runQueue.now();
        m_usageAtArm = threadUsage();
        m_timer.start(probePeriod);
    }
    void tick()
    {
        const Clock::time_point now = Clock::now();
        const double late
            = std::chrono::duration<double, std::milli>(now - m_armedAt - probePeriod).count();
        const double cpu = (bench::threadCpuSeconds() - m_cpuAtArm) * 1e3;
        const double wait
            = std::chrono::duration<double, std::milli>(m_runQueue.now() - m_waitAtArm).count();
        if (late - wait > m_worstOwnMs) {
            m_worstOwnMs = late - wait;
            const rusage usage = threadUsage();
            m_majorFaultsInWorstOwn = usage.ru_majflt - m_usageAtArm.ru_majflt;
            m_switchesInWorstOwn = usage.ru_nvcsw - m_usageAtArm.ru_nvcsw;
        }
        m_latenessMs.push_back(late);
        if (late > m_worstMs) {
            m_worstMs = late;
            m_worstAtSeconds = std::chrono::duration<double>(now - m_origin).count();
            m_cpuInWorstMs = cpu;
            m_waitInWorstMs = wait;
        }
        m_busiestOverrunMs
            = std::max(m_busiestOverrunMs,
                       cpu - std::chrono::duration<double, std::milli>(probePeriod).count());
        arm();
    }

    QTimer m_timer;
    Clock::time_point m_origin;
    Clock::time_point m_armedAt;
    double m_cpuAtArm = 0; // seconds
    RunQueueWait m_runQueue;
    std::chrono::nanoseconds m_waitAtArm{0};
    rusage m_usageAtArm{};
    std::vector<double> m_latenessMs;
    double m_worstMs = 0;
    double m_worstAtSeconds = 0;
    double m_cpuInWorstMs = 0;
    double m_busiestOverrunMs = 0;
    double m_waitInWorstMs = 0;
    double m_worstOwnMs = 0;
    long m_majorFaultsInWorstOwn = 0;
    long m_switchesInWorstOwn = 0;
};

// Starts the emulator on a free loopback port and returns the URL it prints, or an empty text.
QString startEmulator(QProcess &emulator, const QString &program, int rate, int malformedPercent)
{
    emulator.setProgram(program);
    emulator.setArguments(
        {QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
         QStringLiteral("0"), QStringLiteral("--rate"), QString::number(rate),
         QStringLiteral("--malformed-percent"), QString::number(malformedPercent),
         QStringLiteral("--malformed-kind"), QStringLiteral("mixed"), QStringLiteral("--seed"),
         QStringLiteral("20261214"), QStringLiteral("--scenario"), QStringLiteral("rolling")});
    // Its console log is one line per connection, but drain it anyway so it can never block.
    emulator.setProcessChannelMode(QProcess::SeparateChannels);
    emulator.start();
    if (!emulator.waitForStarted(15000))
        return {};
    static const QRegularExpression listening(QStringLiteral("^Listening on (ws://\\S+)\\r?\\n"),
                                              QRegularExpression::MultilineOption);
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && emulator.state() == QProcess::Running) {
        emulator.waitForReadyRead(200);
        out += emulator.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

int argument(int argc, char **argv, int index, int fallback)
{
    if (argc <= index)
        return fallback;
    bool ok = false;
    const int value = QByteArray(argv[index]).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessChosen();
    QApplication application(argc, argv);
    const int seconds = argument(argc, argv, 1, 60);
    const int rate = argument(argc, argv, 2, 2000);
    const int malformedPercent = argument(argc, argv, 3, 10);
    const QString emulatorPath = argc > 4 ? QString::fromLocal8Bit(argv[4]) : defaultEmulatorPath();
    if (!QFileInfo(emulatorPath).isExecutable()) {
        std::fprintf(stderr,
                     "dashboard_flood_bench: no emulator at %s (build the target "
                     "varnelo-device-emulator)\n",
                     qPrintable(emulatorPath));
        return 2;
    }

    QProcess emulator;
    const QString url = startEmulator(emulator, emulatorPath, rate, malformedPercent);
    if (url.isEmpty()) {
        std::fprintf(stderr, "dashboard_flood_bench: the emulator did not start: %s\n",
                     emulator.readAllStandardError().constData());
        return 2;
    }
    if (!QHostAddress(QUrl(url).host()).isLoopback()) {
        std::fprintf(stderr, "dashboard_flood_bench: %s is not a loopback address\n",
                     qPrintable(url));
        return 2;
    }
    QObject::connect(&emulator, &QProcess::readyReadStandardError, &emulator,
                     [&emulator] { emulator.readAllStandardError(); });

    // The production controller and channel; only the first URL is a closed loopback port, so
    // that the attempt the screen makes at once can never reach for the device's address.
    qint64 framesReceived = 0;
    const DashboardControllerFactory factory = [&framesReceived](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        seams.channelFactory = [&framesReceived] {
            auto channel = std::make_unique<WebSocketChannel>();
            QObject::connect(channel.get(), &DeviceChannel::textMessageReceived, channel.get(),
                             [&framesReceived] { ++framesReceived; });
            QObject::connect(channel.get(), &DeviceChannel::binaryMessageReceived, channel.get(),
                             [&framesReceived] { ++framesReceived; });
            return channel;
        };
        return std::make_unique<DashboardController>(locale, seams);
    };
    const Theme theme(loadFonts());
    applyApplicationTheme(application, theme);
    App window(theme, factory);
    window.resize(1400, 900);
    window.show();
    DashboardScreen &screen = *window.screen();
    DashboardController &controller = screen.controller();

    qint64 publications = 0;
    QObject::connect(&controller, &DashboardController::readingPublished, &window,
                     [&publications] { ++publications; });
    qint64 notifications = 0;
    QObject::connect(&controller, &DashboardController::changed, &window,
                     [&notifications] { ++notifications; });

    // As the user would: the emulator's address typed into the URL field and applied.
    QElapsedTimer setUp;
    setUp.start();
    while (setUp.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    screen.header()->urlEdit()->setText(url);
    if (window.bedside().applyTypedSocketUrl() != ApplyUrlResult::applied) {
        std::fprintf(stderr, "dashboard_flood_bench: %s was not applied\n", qPrintable(url));
        return 2;
    }
    while (controller.connectionStatus() != Esp32ConnectionStatus::connected
           && setUp.elapsed() < 12000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (controller.connectionStatus() != Esp32ConnectionStatus::connected) {
        std::fprintf(stderr, "dashboard_flood_bench: the dashboard did not connect to %s\n",
                     qPrintable(url));
        return 2;
    }

    // The measured minute starts once the link is up.
    const qint64 framesAtStart = framesReceived;
    const qint64 publicationsAtStart = publications;
    const qint64 notificationsAtStart = notifications;
    const double cpuAtStart = processCpuSeconds();
    const double emulatorCpuAtStart = childCpuSeconds(emulator.processId());
    const Memory memoryAtStart = memoryNow();
    const Clock::time_point origin = Clock::now();

    LatenessProbe probe;
    probe.start(origin);
    std::vector<long> rssSamples;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, &window,
                     [&rssSamples] { rssSamples.push_back(memoryNow().rssKiB); });
    sampler.start(sampleEvery);
    // Coarse timers of this length may fire 5 % early.
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &application,
                       &QCoreApplication::quit);
    application.exec();

    const double elapsed = std::chrono::duration<double>(Clock::now() - origin).count();
    probe.stop();
    sampler.stop();
    const double cpu = processCpuSeconds() - cpuAtStart;
    const double emulatorCpu = childCpuSeconds(emulator.processId()) - emulatorCpuAtStart;
    const Memory memoryAtEnd = memoryNow();
    rssSamples.push_back(memoryAtEnd.rssKiB);
    const qint64 frames = framesReceived - framesAtStart;
    const qint64 published = publications - publicationsAtStart;
    const Esp32ConnectionStatus statusAtEnd = controller.connectionStatus();
    const double shownAgeMs
        = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now()
                                                    - screen.shownReading().timestamp())
              .count();

    emulator.kill();
    emulator.waitForFinished(5000);

    const std::vector<double> &lateness = probe.latenessMs();
    const auto lateTicks = std::count_if(lateness.begin(), lateness.end(),
                                         [](double ms) { return ms > double(lateLimit.count()); });
    long flatBase = -1;
    long flatHigh = -1;
    if (int(rssSamples.size()) > warmUpSamples) {
        flatBase = rssSamples[warmUpSamples - 1];
        flatHigh = *std::max_element(rssSamples.begin() + warmUpSamples, rssSamples.end());
    }
    const bool loopMet = probe.worstMs() <= double(lateLimit.count());
    const bool memoryMet = flatBase > 0 && flatHigh - flatBase <= flatLimitKiB;

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("flood                      %d frames/s from the emulator, %d %% malformed, "
                "%.1f s measured\n",
                rate, malformedPercent, elapsed);
    std::printf("frames received            %lld (%.0f per second)\n",
                static_cast<long long>(frames), double(frames) / elapsed);
    std::printf("readings published         %lld (%.2f per second)\n",
                static_cast<long long>(published), double(published) / elapsed);
    std::printf("change notifications       %lld\n",
                static_cast<long long>(notifications - notificationsAtStart));
    std::printf("status at end              %s; newest shown reading %.0f ms old\n",
                statusAtEnd == Esp32ConnectionStatus::connected ? "connected" : "NOT connected",
                shownAgeMs);
    std::printf("dashboard process CPU      %.2f s = %.1f %% of one core\n", cpu,
                100.0 * cpu / elapsed);
    std::printf("emulator process CPU       %.2f s = %.1f %% of one core\n", emulatorCpu,
                100.0 * emulatorCpu / elapsed);
    std::printf("event loop lateness        worst %.1f ms (at %.1f s), p99 %.1f ms, p99.9 %.1f ms, "
                "%lld of %zu ticks over %lld ms (goal: worst <= %lld ms) %s\n",
                probe.worstMs(), probe.worstAtSeconds(), percentile(lateness, 0.99),
                percentile(lateness, 0.999), static_cast<long long>(lateTicks), lateness.size(),
                static_cast<long long>(lateLimit.count()),
                static_cast<long long>(lateLimit.count()), loopMet ? "MET" : "MISSED");
    std::printf(
        "  of which own work        the worst tick's interval used %.1f ms of GUI thread CPU; "
        "the busiest interval used at most %.1f ms beyond the %lld ms period\n",
        probe.cpuInWorstMs(), std::max(0.0, probe.busiestOverrunMs()),
        static_cast<long long>(probePeriod.count()));
    if (probe.hasRunQueueWait()) {
        std::printf(
            "  waiting for a core       %.1f ms of the worst tick's interval; worst lateness "
            "less that wait, over all ticks: %.1f ms (%ld major page faults and %ld voluntary "
            "context switches in that interval)\n",
            probe.runQueueWaitInWorstMs(), probe.worstOwnLatenessMs(),
            probe.majorFaultsInWorstOwn(), probe.voluntarySwitchesInWorstOwn());
    }
    std::printf("memory VmHWM               %ld KiB at start, %ld KiB at end (%.1f MiB)\n",
                memoryAtStart.hwmKiB, memoryAtEnd.hwmKiB, double(memoryAtEnd.hwmKiB) / 1024.0);
    std::printf("memory VmRSS every %llds    ", static_cast<long long>(sampleEvery.count()));
    for (const long kib : rssSamples)
        std::printf(" %ld", kib);
    std::printf(" KiB (the last at the end)\n");
    std::printf("memory after warm-up       %+ld KiB from %lld s to the end (goal: at most "
                "%+ld KiB) %s\n",
                flatHigh - flatBase, static_cast<long long>(sampleEvery.count() * warmUpSamples),
                flatLimitKiB, memoryMet ? "MET" : "MISSED");
    std::printf("load average               %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return loopMet && memoryMet ? 0 : 1;
}
