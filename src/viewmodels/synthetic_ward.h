#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class ClockAndTimers;
class TimerHandle;
class WardStation;

// Made-up beds in every state a station shows (severely overdue, overdue, offline, no data, due
// soon, on schedule, paused, simulated, replay, a clock far off), written with the bedside's own
// encoders and fed to a station without any broker: for demonstrations and pictures of the
// station. Every one says "simulated" or is plainly made up: none is a patient. They publish
// again every 10 s, as beds do, with their countdowns running.
class SyntheticWard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyntheticWard)

public:
    static constexpr int maximumBeds = 200;

    SyntheticWard(WardStation &station, std::shared_ptr<ClockAndTimers> clock, int beds,
                  QObject *parent = nullptr);
    ~SyntheticWard() override;

    // Feeds every bed once (retained, as a station starting sees them), then every 10 s.
    void start();
    void publish(bool retained);

private:
    struct Bed;

    WardStation &m_station;
    std::shared_ptr<ClockAndTimers> m_clock;
    std::vector<Bed> m_beds;
    std::unique_ptr<TimerHandle> m_timer;
};
