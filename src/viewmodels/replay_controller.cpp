/*
 * Moves a recorded session's position along with the clock. A periodic timer calls tick, which
 * turns elapsed time into a target, and moveTo carries out ticks and seeks alike, reports the new
 * position and stops playing on a read error. The timer handle is itself the playing state. The
 * walking thread shares just the cancel flag and posts its result back, so the session is used on
 * this object's thread alone.
 */
#include "viewmodels/replay_controller.h"

#include "viewmodels/dashboard_controller.h"

#include <algorithm>

static_assert(ReplaySession::highPressureStreakCap == DashboardController::highPressureStreakCap);
static_assert(ReplaySession::staleAfter == DashboardController::staleDataAfter);

ReplayController::ReplayController(std::unique_ptr<ReplaySession> session,
                                   std::shared_ptr<ClockAndTimers> clock, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_clock(std::move(clock))
{
    if (m_session->hasExactHistory())
        return;
    // The folder and id are copied, so the thread never touches m_session.
    m_walker = std::thread([this, dataDir = m_session->dataDir(), id = m_session->info().id] {
        std::optional<std::vector<qint64>> times
            = ReplaySession::keptTimes(dataDir, id, m_cancelWalk);
        // Delivered on this object's thread; dropped with the object if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, times = std::move(times)]() mutable { timesWalked(std::move(times)); },
            Qt::QueuedConnection);
    });
}

ReplayController::~ReplayController()
{
    // The flag lets the walk end early. The join is needed because the walk uses this object's
    // members, and destroying a joinable std::thread ends the program.
    m_cancelWalk = true;
    if (m_walker.joinable())
        m_walker.join();
}

void ReplayController::timesWalked(std::optional<std::vector<qint64>> times)
{
    if (m_walker.joinable())
        m_walker.join();
    if (!times) {
        // The approximate history stays on show; reading the file failed.
        if (m_healthy) {
            m_healthy = false;
            m_ticker.reset();
            emit stateChanged();
        }
        return;
    }
    m_session->setKeptTimes(std::move(*times));
    // A seek to the same position rebuilds the moment with the new times.
    moveTo(position(), false);
}

void ReplayController::play()
{
    // A read error is final: m_healthy is never set back to true.
    if (isPlaying() || !m_healthy)
        return;
    if (isAtEnd())
        moveTo(m_session->info().start, false);
    m_lastTick = m_clock->monotonicNow();
    m_ticker = m_clock->startPeriodic(tickPeriod, [this] { tick(); });
    emit stateChanged();
}

void ReplayController::pause()
{
    if (!isPlaying())
        return;
    m_ticker.reset();
    emit stateChanged();
}

void ReplayController::togglePlaying()
{
    if (isPlaying())
        pause();
    else
        play();
}

void ReplayController::setSpeed(int speed)
{
    if (speed == m_speed || std::find(speeds.begin(), speeds.end(), speed) == speeds.end())
        return;
    // The time played so far counts at the old speed.
    if (isPlaying())
        tick();
    m_speed = speed;
    emit stateChanged();
}

void ReplayController::seek(Timestamp at)
{
    // Playing goes on from the new position; the time before the seek is not played.
    m_lastTick = m_clock->monotonicNow();
    moveTo(at, false);
}

void ReplayController::tick()
{
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastTick);
    m_lastTick = now;
    const Timestamp end = m_session->info().end;
    // At speed 60, a tick after 120 ms moves the position by 7.2 s. Elapsed time is measured, so a
    // late tick moves further and nothing is lost.
    const Timestamp target = position() + elapsed * m_speed;
    moveTo(std::min(target, end), true);
    // isPlaying is asked again because a read error in moveTo has already dropped the ticker and
    // told the listeners.
    if (isAtEnd() && isPlaying()) {
        // Destroying the handle from inside its own callback is harmless.
        m_ticker.reset();
        emit stateChanged();
    }
}

void ReplayController::moveTo(Timestamp at, bool incremental)
{
    const bool read = incremental ? m_session->advanceTo(at) : m_session->seek(at);
    if (!read && m_healthy) {
        m_healthy = false;
        m_ticker.reset();
        emit stateChanged();
    }
    emit positionChanged();
}
