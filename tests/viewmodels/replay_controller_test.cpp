// Playing a recorded session moves the position by speed x the time elapsed on the clock, one
// step per tick, and stops at the end.

#include "../services/recording/replay_fixtures.h"
#include "manual_clock.h"

#include "viewmodels/replay_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

// Plays a recorded session on a manual clock and checks how the position, the play state and the
// reading on show answer to play, pause, seek and changes of speed. The recording is written once,
// before the tests, and they all read it from the same temporary directory. Each test opens its
// own session and clock, so no position or speed carries over from one to the next. The last test
// lets the exact history be worked out in the background and compares it with one recorded live.
class ReplayControllerTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playAdvancesBySpeed_data();
    void playAdvancesBySpeed();
    void stopsAtTheEndAndStartsAgain();
    void seekAndSpeedChanges();
    void timesWalkedInTheBackground();

private:
    // Gives null when the session cannot be opened, so callers verify the result before using it.
    // The session moves into the controller and is reached through it from then on.
    std::unique_ptr<ReplayController> make(const std::shared_ptr<ManualClock> &clock) const
    {
        auto session = ReplaySession::open(m_dir.path(), m_fixture.sessionId, {});
        return session ? std::make_unique<ReplayController>(std::move(session), clock) : nullptr;
    }

    QTemporaryDir m_dir;
    ReplayFixture m_fixture;
};

// Qt Test runs this once before the first test and skips the others if it fails. The write has to
// come first because make() needs the recording on disk.
void ReplayControllerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture.write(m_dir.path());
}

void ReplayControllerTest::playAdvancesBySpeed_data()
{
    QTest::addColumn<int>("speed");
    // The rows come from the controller's own list, so a speed added there is tested without a
    // change here.
    for (int speed : ReplayController::speeds)
        QTest::addRow("%dx", speed) << speed;
}

void ReplayControllerTest::playAdvancesBySpeed()
{
    QFETCH(int, speed);
    auto clock = std::make_shared<ManualClock>();
    auto replay = make(clock);
    QVERIFY(replay);
    const Timestamp from = replay->session().info().start + 10s;
    replay->seek(from);
    replay->setSpeed(speed);
    QCOMPARE(replay->speed(), speed);
    // The spy is made after the seek and the speed change, so it counts nothing but the steps of
    // playing.
    QSignalSpy moved(replay.get(), &ReplayController::positionChanged);
    replay->play();
    QVERIFY(replay->isPlaying());
    // One step per tick, never more often.
    clock->advance(1200ms);
    // Ten steps in 1200 ms make a tick of 120 ms. At 10x the position has then moved 12 s.
    QCOMPARE(moved.count(), 10);
    QCOMPARE(replay->position(), from + speed * microseconds(1200ms));
    // The reading on show follows the position.
    QVERIFY(replay->session().reading()->timestamp() <= replay->position());
    // This relies on the recording having a reading at least once a second around the position.
    QVERIFY(replay->position() - replay->session().reading()->timestamp() < 1s);
    replay->pause();
    clock->advance(5s);
    QCOMPARE(replay->position(), from + speed * microseconds(1200ms));
}

void ReplayControllerTest::stopsAtTheEndAndStartsAgain()
{
    auto clock = std::make_shared<ManualClock>();
    auto replay = make(clock);
    QVERIFY(replay);
    const SessionInfo info = replay->session().info();
    replay->seek(info.end - 30s);
    replay->setSpeed(60);
    QSignalSpy state(replay.get(), &ReplayController::stateChanged);
    replay->play();
    // At 60x the remaining 30 s take half a second, so 2 s would carry the position 90 s past the
    // end. It has to be held at the end exactly, and the playing has to stop by itself.
    clock->advance(2s);
    QVERIFY(!replay->isPlaying());
    QVERIFY(replay->isAtEnd());
    QCOMPARE(replay->position(), info.end);
    QCOMPARE(replay->session().reading()->timestamp(), info.end);
    QCOMPARE(state.count(), 2); // playing, then paused at the end
    // Play from the end starts at the beginning.
    replay->play();
    QCOMPARE(replay->position(), info.start);
    QVERIFY(replay->isPlaying());
}

void ReplayControllerTest::seekAndSpeedChanges()
{
    auto clock = std::make_shared<ManualClock>();
    auto replay = make(clock);
    QVERIFY(replay);
    const Timestamp start = replay->session().info().start;
    replay->seek(start + 20min);
    QCOMPARE(replay->position(), start + 20min);
    // A position before the session is held at its start rather than refused.
    replay->seek(start - 1h);
    QCOMPARE(replay->position(), start);
    // Only the offered speeds.
    replay->setSpeed(7);
    QCOMPARE(replay->speed(), 1);
    // A change of speed while playing counts the time played so far at the old speed.
    replay->setSpeed(10);
    replay->play();
    clock->advance(360ms);
    replay->setSpeed(600);
    clock->advance(240ms);
    // Three ticks at 10x give 3.6 s and two at 600x give 144 s, so the position is 147.6 s after
    // the start. Applying the new speed to the whole time would give 360 s.
    QCOMPARE(replay->position(), start + 10 * microseconds(360ms) + 600 * microseconds(240ms));
    // A seek while playing goes on playing from there.
    replay->seek(start + 5min);
    clock->advance(120ms);
    QCOMPARE(replay->position(), start + 5min + 600 * microseconds(120ms));
}

void ReplayControllerTest::timesWalkedInTheBackground()
{
    auto clock = std::make_shared<ManualClock>();
    // Unlike make(), this opens the session without its exact history, which the controller then
    // has to bring in later.
    auto session = ReplaySession::open(m_dir.path(), m_fixture.sessionId, {}, nullptr, false);
    QVERIFY(session);
    QVERIFY(!session->hasExactHistory());
    ReplayController replay(std::move(session), clock);
    const Timestamp at = replay.session().info().start + 31min;
    replay.seek(at);
    QSignalSpy moved(&replay, &ReplayController::positionChanged);
    // This waits in real time with the event loop running, as the manual clock does not drive the
    // walk. The one signal counted comes with the history, though the position itself has not
    // changed.
    QTRY_VERIFY(replay.hasExactHistory());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(replay.position(), at);
    // The expected history is built by recording the same readings up to and including the
    // position, as if they had come in live.
    SensorHistoryService live;
    for (const MatReading &reading : std::as_const(m_fixture.readings))
        if (reading.timestamp() <= at)
            live.record(reading);
    QCOMPARE(replay.session().history().pressureHistory().size(), live.pressureHistory().size());
    QCOMPARE(replay.session().history().pressureHistory().first().timestamp(),
             live.pressureHistory().first().timestamp());
    QVERIFY(replay.session().history().summarize(HistoryWindow::fifteenMinutes)
            == live.summarize(HistoryWindow::fifteenMinutes));

    // Destroyed while the walk runs: nothing arrives afterwards.
    auto early = std::make_unique<ReplayController>(
        ReplaySession::open(m_dir.path(), m_fixture.sessionId, {}, nullptr, false), clock);
    early.reset();
    // Handles whatever the walk may have queued before the controller was destroyed; the test
    // passes if that does no harm.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(ReplayControllerTest)
#include "replay_controller_test.moc"
