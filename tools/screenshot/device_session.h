#pragma once

#include "viewmodels/dashboard_controller.h"

#include <QString>
#include <chrono>
#include <optional>

// What a picture of the live link waits for before it is taken.
struct DeviceWaitGoal
{
    // Readings published to the dashboard (only those reporting `scenario`, when one is asked).
    int frames = 1;
    // Sent as "mode:<scenario>" once the link is up; readings count from the first frame that
    // reports it.
    std::optional<QString> scenario;
    std::chrono::milliseconds timeout {std::chrono::seconds(20)};
};

// Why `text` is not a device URL the screenshot tool may use, or nothing when it is one: a ws://
// URL with an explicit port whose host is this computer (127.0.0.1, localhost or ::1). Pictures
// are made on a developer's machine and must never reach a real mat or anything else on a
// network.
std::optional<QString> loopbackDeviceUrlError(const QString &text);

// Runs the event loop until `goal` is met, asking for the scenario as soon as the link is up.
// Returns why it was not met: the link failed or closed, or the time-out passed first.
std::optional<QString> waitForDeviceReadings(DashboardController &controller,
                                             const DeviceWaitGoal &goal);
