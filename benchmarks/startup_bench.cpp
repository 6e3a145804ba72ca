// Start-up and steady-state cost of the dashboard, offscreen:
//  1. cold start: from entering main() to the first painted frame of the dashboard page
//     (goal: under 400 ms);
//  2. resident memory after 60 s of the built-in simulation (goal: under 90 MiB).
//
//   QT_QPA_PLATFORM=offscreen startup_bench [seconds of simulation, default 60]
//
// The controller's default URL is a closed loopback port, so the first connection attempt never
// leaves the machine; the simulation then drives the readings.

#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

// Resident set size of this process in KiB, from /proc.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

class FirstPaintWatcher final : public QObject
{
public:
    explicit FirstPaintWatcher(const QElapsedTimer &clock)
        : m_clock(clock)
    { }
    qint64 elapsedMs() const { return m_elapsedMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_elapsedMs < 0) {
            // Measured after the page has painted itself.
            const bool result = QObject::eventFilter(watched, event);
            m_elapsedMs = m_clock.elapsed();
            return result;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
    qint64 m_elapsedMs = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    int seconds = 60;
    if (argc > 1) {
        bool ok = false;
        seconds = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || seconds < 0) {
            std::fprintf(stderr, "usage: startup_bench [seconds of simulation]\n");
            return 2;
        }
    }

    const Theme theme(loadFonts());
    applyApplicationTheme(application, theme);
    const DashboardControllerFactory factory = [](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        return std::make_unique<DashboardController>(locale, seams);
    };
    App window(theme, factory);
    window.resize(1400, 900);
    FirstPaintWatcher watcher(sinceStart);
    window.screen()->scrollArea()->widget()->installEventFilter(&watcher);
    window.show();
    while (watcher.elapsedMs() < 0 && sinceStart.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 firstPaintMs = watcher.elapsedMs();
    const long startKiB = residentKiB();

    window.screen()->controller().toggleSimulation();
    QTimer::singleShot(std::chrono::seconds(seconds), &application, &QCoreApplication::quit);
    application.exec();
    const long afterKiB = residentKiB();

    std::printf("cold start to first painted frame: %lld ms (goal < 400 ms)\n",
                static_cast<long long>(firstPaintMs));
    std::printf("resident memory after start: %.1f MiB\n", startKiB / 1024.0);
    std::printf("resident memory after %d s of simulation: %.1f MiB (goal < 90 MiB)\n", seconds,
                afterKiB / 1024.0);
    const bool met =
        firstPaintMs >= 0 && firstPaintMs < 400 && afterKiB >= 0 && afterKiB < 90 * 1024;
    return met ? 0 : 1;
}
