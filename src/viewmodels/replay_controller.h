#pragma once

#include "services/recording/replay_session.h"
#include "core/clock_and_timers.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Plays a recorded session back: play and pause, a speed of 1, 10, 60 or 600 times real time,
// and seeking. Playing moves the position by speed x the time elapsed on the injected clock at
// every tick; a tick comes every 120 ms, so at most one moment is shown per 120 ms of wall time,
// like the live view's throttle. Playing stops (paused) at the end of the session.
//
// A session opened without walking its reading times gets them walked on a thread of its own, so
// that opening a long recording never holds up the window; when they arrive, the moment on show
// is rebuilt exactly as the live history had it.
class ReplayController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayController)

public:
    static constexpr std::chrono::milliseconds tickPeriod{120};
    static constexpr std::array<int, 4> speeds{1, 10, 60, 600};

    ReplayController(std::unique_ptr<ReplaySession> session, std::shared_ptr<ClockAndTimers> clock,
                     QObject *parent = nullptr);
    ~ReplayController() override;

    const ReplaySession &session() const { return *m_session; }
    Timestamp position() const { return m_session->position(); }
    bool isPlaying() const { return m_ticker != nullptr; }
    bool isAtEnd() const { return position() >= m_session->info().end; }
    int speed() const { return m_speed; }
    // False after a read error of the recording; playing stops then.
    bool isHealthy() const { return m_healthy; }
    // Whether the history on show is exactly the live one's (the reading times are known).
    bool hasExactHistory() const { return m_session->hasExactHistory(); }

    // Playing from the end starts again at the beginning.
    void play();
    void pause();
    void togglePlaying();
    // Ignores speeds other than those offered.
    void setSpeed(int speed);
    void seek(Timestamp at);

signals:
    // The position moved (by playing or seeking): everything shown depends on it.
    void positionChanged();
    // Playing, paused, the speed or the health changed.
    void stateChanged();

private:
    void tick();
    void moveTo(Timestamp at, bool incremental);
    void timesWalked(std::optional<std::vector<qint64>> times);

    std::unique_ptr<ReplaySession> m_session;
    std::shared_ptr<ClockAndTimers> m_clock;
    std::unique_ptr<TimerHandle> m_ticker;
    std::chrono::nanoseconds m_lastTick{0};
    int m_speed = 1;
    bool m_healthy = true;
    std::atomic_bool m_cancelWalk{false};
    std::thread m_walker;
};
