#pragma once

// A dashboard controller on fakes, for the tests of every floor that need one: the scripted
// channels, the manual clock, a seeded random source and a loopback default URL, so that nothing
// such a test does leaves the machine.

#include "models/random_source.h"
#include "support/fake_channel.h"
#include "support/manual_clock.h"
#include "viewmodels/dashboard_controller.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

inline const QString fakeDeviceUrl = QStringLiteral("ws://127.0.0.1:9");

// The seams of such a controller. `channels` must outlive the controllers made with them.
inline DashboardControllerSeams fakeControllerSeams(FakeChannels &channels,
                                                    std::shared_ptr<ManualClock> clock,
                                                    std::uint64_t seed = 42,
                                                    const QString &defaultUrl = fakeDeviceUrl)
{
    DashboardControllerSeams seams;
    seams.defaultSocketUrl = defaultUrl;
    seams.clock = std::move(clock);
    seams.channelFactory = channels.factory();
    seams.random = std::make_shared<SystemRandomSource>(seed);
    return seams;
}

// Makes such a controller for a locale: what a screen or window under test is given (a
// DashboardControllerFactory).
inline std::function<std::unique_ptr<DashboardController>(const QLocale &locale)>
fakeControllerFactory(FakeChannels &channels, std::shared_ptr<ManualClock> clock,
                      std::uint64_t seed = 42, const QString &defaultUrl = fakeDeviceUrl)
{
    return [&channels, clock = std::move(clock), seed, defaultUrl](const QLocale &locale) {
        return std::make_unique<DashboardController>(
            locale, fakeControllerSeams(channels, clock, seed, defaultUrl));
    };
}
