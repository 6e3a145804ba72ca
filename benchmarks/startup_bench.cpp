// Start-up and steady-state cost of the dashboard, offscreen:
//  1. cold start: from entering main() to the first completed frame of the dashboard page, the
//     moment the painted page reaches the screen (goal: under 400 ms);
//  2. resident memory after 60 s of the built-in simulation (goal: under 90 MiB), and its peak.
//
//   QT_QPA_PLATFORM=offscreen startup_bench [seconds of simulation, default 60]
//
// startup_bare_bench measures a bare window with one label the same way; scripts/startup_compare.sh
// runs the two (and an older build) in turns and prints the ratios.
//
// The controller's default URL is a closed loopback port, so the first connection attempt never
// leaves the machine; the simulation then drives the readings.

#include "app/app.h"
#include "support/first_frame.h"
#include "support/harness.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    bench::offscreenUnlessChosen();

    bench::FirstFrameApplication application(argc, argv, sinceStart);
    const std::optional<int> argument = bench::secondsArgument(argc, argv, "usage: startup_bench [seconds of simulation]");
    if (!argument)
        return 2;
    const int seconds = *argument;

    const Theme theme(loadFonts());
    applyApplicationTheme(application, theme);
    const DashboardControllerFactory factory = [](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
        return std::make_unique<DashboardController>(locale, seams);
    };
    App window(theme, factory);
    window.resize(1400, 900);
    application.watch(window.screen()->scrollArea()->widget());
    window.show();
    const qint64 firstFrameMs = bench::waitForFirstFrame(application, sinceStart);
    const long startKiB = bench::procStatusKiB("VmRSS");

    window.screen()->controller().toggleSimulation();
    QTimer::singleShot(std::chrono::seconds(seconds), &application, &QCoreApplication::quit);
    application.exec();
    const long afterKiB = bench::procStatusKiB("VmRSS");

    bench::printStartupFigures(firstFrameMs, application.firstFrameCpuMs(), startKiB, afterKiB,
                               bench::procStatusKiB("VmHWM"), seconds);
    const bool met
        = firstFrameMs >= 0 && firstFrameMs < 400 && afterKiB >= 0 && afterKiB < 90 * 1024;
    return met ? 0 : 1;
}
