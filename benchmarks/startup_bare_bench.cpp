// The floor under startup_bench: a bare Qt window with one label, measured exactly as the
// dashboard is (first completed frame, resident memory after the same wait, peak), so that the
// dashboard's figures can be read as ratios to what any Qt Widgets program costs on this machine.
//
//   QT_QPA_PLATFORM=offscreen startup_bare_bench [seconds, default 60]

#include "support/first_frame.h"
#include "support/harness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    bench::offscreenUnlessChosen();

    bench::FirstFrameApplication application(argc, argv, sinceStart);
    const std::optional<int> argument = bench::secondsArgument(argc, argv, "usage: startup_bare_bench [seconds]");
    if (!argument)
        return 2;
    const int seconds = *argument;

    QLabel window(QStringLiteral("Varnelo"));
    window.resize(1400, 900);
    application.watch(&window);
    window.show();
    const qint64 firstFrameMs = bench::waitForFirstFrame(application, sinceStart);
    const long startKiB = bench::procStatusKiB("VmRSS");

    QTimer::singleShot(std::chrono::seconds(seconds), &application, &QCoreApplication::quit);
    application.exec();
    const long afterKiB = bench::procStatusKiB("VmRSS");

    bench::printStartupFigures(firstFrameMs, application.firstFrameCpuMs(), startKiB, afterKiB,
                               bench::procStatusKiB("VmHWM"), seconds);
    return firstFrameMs >= 0 ? 0 : 1;
}
