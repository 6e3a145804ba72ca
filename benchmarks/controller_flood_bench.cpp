// A device that floods the dashboard: a loopback WebSocket server, on its own thread, sends
// 1000 telemetry frames a second for 10 s to a DashboardController with no view. Reports the
// controller thread's CPU time per frame, the publications per second that the throttle lets
// through, and the memory of the process at the start and the end.
//
// Run inside a private network namespace: unshare -n sh -c 'ip link set lo up; <this program>'.
// Optional arguments: frames per second (default 1000), seconds (default 10).

#include "support/timing.h"
#include "viewmodels/dashboard_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using bench::processCpuSeconds;
using bench::threadCpuSeconds;

// A realistic frame: 64 cells, 6 temperatures, validity flags and the source state.
QString telemetryText(int variant)
{
    QJsonArray pressures;
    for (int i = 0; i < 64; ++i)
        pressures.append((i * 97 + variant * 131) % 4096);
    QJsonArray temperatures;
    QJsonArray ntc;
    for (int i = 0; i < 6; ++i) {
        temperatures.append(35.5 + 0.1 * ((i + variant) % 20));
        ntc.append(QJsonObject{{QStringLiteral("valid"), true}});
    }
    const QJsonObject frame{
        {QStringLiteral("p"), pressures},
        {QStringLiteral("t"), temperatures},
        {QStringLiteral("ntc"), ntc},
        {QStringLiteral("status"),
         QJsonObject{{QStringLiteral("mock"), true}, {QStringLiteral("mode"), "rolling"}}},
    };
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// Lives on the server thread.
class FloodServer final : public QObject
{
public:
    FloodServer(int framesPerSecond, int seconds)
        : m_framesPerSecond(framesPerSecond)
        , m_totalFrames(qint64(framesPerSecond) * seconds)
    {
        for (int i = 0; i < 16; ++i)
            m_frames.append(telemetryText(i));
    }

    void start()
    {
        m_server
            = new QWebSocketServer(QStringLiteral("flood"), QWebSocketServer::NonSecureMode, this);
        m_server->listen(QHostAddress::LocalHost, 0);
        port.store(m_server->serverPort());
        QObject::connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            m_client = m_server->nextPendingConnection();
            m_client->setParent(this);
            m_clock.start();
            m_timer = new QTimer(this);
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(5);
            QObject::connect(m_timer, &QTimer::timeout, this, [this] { sendDue(); });
            m_timer->start();
        });
    }

    std::atomic<quint16> port{0};
    std::atomic<qint64> sent{0};
    std::atomic<bool> finished{false};

private:
    // Keeps the rate exact whatever the timer's jitter: sends what is due by now.
    void sendDue()
    {
        const qint64 due = std::min(m_totalFrames, m_clock.elapsed() * m_framesPerSecond / 1000);
        qint64 count = sent.load();
        while (count < due) {
            m_client->sendTextMessage(m_frames.at(int(count % m_frames.size())));
            ++count;
        }
        sent.store(count);
        if (count >= m_totalFrames) {
            m_timer->stop();
            // The last word: once the controller has taken it, it has handled every frame before.
            m_client->sendTextMessage(
                QStringLiteral(R"({"status": {"mock": true, "mode": "end"}})"));
            m_client->flush();
            finished.store(true);
        }
    }

    int m_framesPerSecond;
    qint64 m_totalFrames;
    QList<QString> m_frames;
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
};

// A channel with no socket behind it, so that the controller's own work per frame can be measured
// apart from the network stack and the event loop's wake-ups.
class DirectChannel final : public DeviceChannel
{
public:
    std::optional<QString> open(const QUrl &) override { return std::nullopt; }
    std::optional<QString> sendText(const QString &) override { return std::nullopt; }
    void close() override {}
    void abort() override {}
};

// Decoding, metadata, reading and throttle for `frames` frames handed straight to the controller.
double controllerMicrosecondsPerFrame(int frames)
{
    DirectChannel *channel = nullptr;
    DashboardControllerSeams seams;
    seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
    seams.channelFactory = [&channel] {
        auto made = std::make_unique<DirectChannel>();
        channel = made.get();
        return made;
    };
    DashboardController controller(QLocale(QLocale::English), std::move(seams));
    controller.connect();
    emit channel->ready();
    QList<QString> texts;
    for (int i = 0; i < 16; ++i)
        texts.append(telemetryText(i));
    const double start = threadCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        emit channel->textMessageReceived(texts.at(i % texts.size()));
        if (i % 1000 == 999)
            QCoreApplication::processEvents();
    }
    const double spent = threadCpuSeconds() - start;
    controller.dispose();
    return spent * 1e6 / frames;
}

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int framesPerSecond = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 10;

    const double directMicroseconds = controllerMicrosecondsPerFrame(20000);

    QThread serverThread;
    auto *server = new FloodServer(framesPerSecond, seconds);
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    QMetaObject::invokeMethod(
        server, [server] { server->start(); }, Qt::BlockingQueuedConnection);

    DashboardControllerSeams seams;
    seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:%1").arg(closedLoopbackPort());
    DashboardController controller(QLocale(QLocale::English), std::move(seams));
    qint64 publications = 0;
    QObject::connect(&controller, &DashboardController::readingPublished, &controller,
                     [&] { ++publications; });
    qint64 notifications = 0;
    QObject::connect(&controller, &DashboardController::changed, &controller,
                     [&] { ++notifications; });

    const bench::Memory atStart = bench::memoryNow();
    const double threadCpuStart = threadCpuSeconds();
    const double processCpuStart = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();

    controller.applySocketUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->port.load()));

    // Longest gap between two passes of the event loop: shows whether the flood ever froze it.
    qint64 longestStallMs = 0;
    QElapsedTimer sinceLastPass;
    sinceLastPass.start();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, &app, [&] {
        // 25 ms is the heartbeat's own period: anything above it is time the loop was held up.
        longestStallMs = std::max(longestStallMs, sinceLastPass.restart() - 25);
    });
    heartbeat.start(25);

    // Resident memory once a second: once the link is open and its buffers are warm, it must stay
    // flat however long the flood lasts.
    QList<long> rssPerSecond;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app,
                     [&] { rssPerSecond.append(bench::memoryNow().rssKiB); });
    sampler.start(1000);

    QTimer::singleShot(std::chrono::seconds(seconds + 20), &app, [&] {
        std::fprintf(stderr, "timed out waiting for the flood to end\n");
        app.exit(2);
    });
    QObject::connect(&controller, &DashboardController::changed, &app, [&] {
        if (server->finished.load() && controller.remoteMode() == QStringLiteral("end"))
            app.quit();
    });
    const int exitCode = app.exec();

    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double threadCpu = threadCpuSeconds() - threadCpuStart;
    const double processCpu = processCpuSeconds() - processCpuStart;
    const bench::Memory atEnd = bench::memoryNow();
    const qint64 frames = server->sent.load();

    controller.dispose();
    serverThread.quit();
    serverThread.wait();

    std::printf("frames sent and handled      %lld in %.2f s (%.0f per second)\n",
                static_cast<long long>(frames), elapsed, double(frames) / elapsed);
    std::printf("controller work alone        %.2f us per frame (no socket)\n", directMicroseconds);
    std::printf("controller thread CPU        %.3f s, %.2f us per frame\n", threadCpu,
                threadCpu * 1e6 / double(std::max<qint64>(frames, 1)));
    std::printf("whole process CPU (+server)  %.3f s, %.2f us per frame\n", processCpu,
                processCpu * 1e6 / double(std::max<qint64>(frames, 1)));
    std::printf("publications                 %lld, %.2f per second\n",
                static_cast<long long>(publications), double(publications) / elapsed);
    std::printf("change notifications         %lld\n", static_cast<long long>(notifications));
    std::printf("longest event loop stall     %lld ms\n", static_cast<long long>(longestStallMs));
    std::printf("memory VmHWM                 %ld KiB at start, %ld KiB at end\n", atStart.hwmKiB,
                atEnd.hwmKiB);
    std::printf("memory VmRSS                 %ld KiB at start, %ld KiB at end\n", atStart.rssKiB,
                atEnd.rssKiB);
    std::printf("VmRSS each second (KiB)     ");
    for (const long kib : std::as_const(rssPerSecond))
        std::printf(" %ld", kib);
    std::printf("\n");
    return exitCode;
}
