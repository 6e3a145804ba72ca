// The production clock and timers, and the manual clock the controller tests rely on. The
// production timers use real, very short intervals awaited with QTRY_*.

#include "controller_test_support.h"

#include <QTest>

using namespace std::chrono_literals;

// Exercises timers through the handles that the start calls return: resetting a handle cancels its
// timer. Five tests run SystemClockAndTimers in real time, and one steps a ManualClock by hand.
// The callbacks capture test locals by reference and count or record their firings. Where a timer
// must stay silent, the test keeps the event loop running past the moment a wrong firing would
// show.
class ClockAndTimersTest final : public QObject
{
    Q_OBJECT

private slots:
    void systemSingleShotFiresOnce();
    void systemTimerMayCancelItselfAndOthers();
    void systemPeriodicRepeatsUntilCancelled();
    void systemHandleOutlivingTheClockIsHarmless();
    void systemClocksMove();
    void manualClockFiresInOrderAtDueTimes();
};

void ClockAndTimersTest::systemSingleShotFiresOnce()
{
    SystemClockAndTimers clock;
    int fired = 0;
    auto handle = clock.startSingleShot(1ms, [&] { ++fired; });
    QTRY_COMPARE(fired, 1);
    // QTRY_COMPARE returns once the count is 1, so only this longer wait can reveal a second
    // firing.
    QTest::qWait(20);
    QCOMPARE(fired, 1);

    // Cancelled before it is due: never fires.
    int cancelled = 0;
    auto other = clock.startSingleShot(5ms, [&] { ++cancelled; });
    other.reset();
    QTest::qWait(30);
    QCOMPARE(cancelled, 0);
}

void ClockAndTimersTest::systemTimerMayCancelItselfAndOthers()
{
    SystemClockAndTimers clock;
    std::unique_ptr<TimerHandle> periodic;
    std::unique_ptr<TimerHandle> victim;
    int ticks = 0;
    int victimFired = 0;
    victim = clock.startSingleShot(30ms, [&] { ++victimFired; });
    periodic = clock.startPeriodic(1ms, [&] {
        ++ticks;
        periodic.reset(); // destroys the running timer's own handle
        // Still uses a capture after the timer's handle is gone, so the running callback must stay
        // alive until it returns.
        victim.reset();
    });
    QTRY_COMPARE(ticks, 1);
    QTest::qWait(50);
    QCOMPARE(ticks, 1);
    QCOMPARE(victimFired, 0);
}

void ClockAndTimersTest::systemPeriodicRepeatsUntilCancelled()
{
    SystemClockAndTimers clock;
    int ticks = 0;
    auto handle = clock.startPeriodic(1ms, [&] { ++ticks; });
    // At least three, since several ticks may land between two polls.
    QTRY_VERIFY(ticks >= 3);
    handle.reset();
    const int stopped = ticks;
    QTest::qWait(20);
    QCOMPARE(ticks, stopped);
}

void ClockAndTimersTest::systemHandleOutlivingTheClockIsHarmless()
{
    std::unique_ptr<TimerHandle> handle;
    {
        SystemClockAndTimers clock;
        handle = clock.startPeriodic(1ms, [] {});
    }
    // Passing means getting through this reset without a crash, with the clock already destroyed.
    handle.reset();
}

void ClockAndTimersTest::systemClocksMove()
{
    SystemClockAndTimers clock;
    const auto monotonic = clock.monotonicNow();
    const Timestamp wall = clock.wallNow();
    QTest::qWait(5);
    QVERIFY(clock.monotonicNow() - monotonic >= 4ms);
    QVERIFY(clock.wallNow() > wall);
}

void ClockAndTimersTest::manualClockFiresInOrderAtDueTimes()
{
    ManualClock clock;
    const auto start = clock.monotonicNow();
    QList<std::pair<QString, std::chrono::nanoseconds>> fired;
    const auto note = [&](const QString &name) {
        // Reads the clock inside the callback, so advance() must stop at each due time, not jump
        // straight to the end.
        fired.append({name, clock.monotonicNow() - start});
    };
    auto periodic = clock.startPeriodic(650ms, [&] { note(QStringLiteral("tick")); });
    // Due together with the first tick but started later, so it fires second.
    auto once = clock.startSingleShot(650ms, [&] { note(QStringLiteral("once")); });
    auto cancelled = clock.startSingleShot(100ms, [&] { note(QStringLiteral("never")); });
    cancelled.reset();
    // Twice 650 ms: a timer due exactly at the end still fires.
    clock.advance(1300ms);
    QCOMPARE(fired, (QList<std::pair<QString, std::chrono::nanoseconds>>{
                        {QStringLiteral("tick"), 650ms},
                        {QStringLiteral("once"), 650ms},
                        {QStringLiteral("tick"), 1300ms}}));
    QCOMPARE(clock.monotonicNow() - start, 1300ms);
    // Only the periodic timer counts; the fired single shot does not, though its handle is still
    // held.
    QCOMPARE(clock.activeTimerCount(), 1);
}

QTEST_GUILESS_MAIN(ClockAndTimersTest)
#include "clock_and_timers_test.moc"
