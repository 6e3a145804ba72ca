#pragma once

#include "models/random_source.h"
#include "viewmodels/controller_test_support.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/manual_clock.h"
#include "views/dashboard_screen.h"

#include <cstdint>
#include <memory>

// A screen's controller on fakes: the scripted channels, the manual clock, a seeded random source
// and a loopback default URL, so that nothing a screen test does leaves the machine. `channels`
// must outlive the controllers made.
inline DashboardControllerFactory fakeControllerFactory(
    FakeChannels &channels, std::shared_ptr<ManualClock> clock, std::uint64_t seed = 42,
    const QString &defaultUrl = QStringLiteral("ws://127.0.0.1:9"))
{
    return [&channels, clock = std::move(clock), seed, defaultUrl](const QLocale &locale) {
        DashboardControllerSeams seams;
        seams.defaultSocketUrl = defaultUrl;
        seams.clock = clock;
        seams.channelFactory = channels.factory();
        seams.random = std::make_shared<SystemRandomSource>(seed);
        return std::make_unique<DashboardController>(locale, seams);
    };
}
