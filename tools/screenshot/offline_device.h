#pragma once

#include "core/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/device_channel.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

// Virtual time for rendering: timers fire only when advance() moves the clock past them, so a
// picture of "ten simulation ticks" takes no real time.
class OfflineClock final : public ClockAndTimers
{
public:
    OfflineClock();
    ~OfflineClock() override;
    Q_DISABLE_COPY_MOVE(OfflineClock)

    std::chrono::nanoseconds monotonicNow() const override;
    Timestamp wallNow() const override;
    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 Callback callback) override;
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds period,
                                               Callback callback) override;

    void advance(std::chrono::milliseconds by);

private:
    struct Timer
    {
        std::chrono::nanoseconds due;
        std::chrono::nanoseconds period;
        Callback callback;
    };
    struct State
    {
        std::chrono::nanoseconds now {std::chrono::seconds(1000)};
        std::map<int, Timer> timers;
        int nextId = 1;
    };
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                          std::chrono::milliseconds period, Callback callback);

    std::shared_ptr<State> m_state;
    Timestamp m_wallOrigin;
};

// A device that lives in this process: it becomes ready when opened and then delivers the frames
// it was given. Nothing touches the network.
class OfflineDeviceChannel final : public DeviceChannel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineDeviceChannel)

public:
    // `endsAfterFrames`: the link ends (as a device switched off would) after the last frame.
    OfflineDeviceChannel(QList<QJsonObject> frames, bool becomesReady, bool endsAfterFrames = false);

    std::optional<QString> open(const QUrl &url) override;
    std::optional<QString> sendText(const QString &text) override;
    void close() override;
    void abort() override;

private:
    QList<QJsonObject> m_frames;
    bool m_becomesReady;
    bool m_endsAfterFrames;
    bool m_open = false;
};

// A telemetry frame with a plausible seated load: a hotspot over the right ischium, one warm
// sensor and a valid ambient reference.
QJsonObject sampleTelemetryFrame(bool mock, const std::optional<QString> &mode);
