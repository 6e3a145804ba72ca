// The reconnection back-off alone, on a manual clock: the waits grow 2, 4, 8, 16 s and then stay
// at 30 s; a link that comes up, or the user, starts them again from the first.

#include "support/manual_clock.h"
#include "viewmodels/reconnect_backoff.h"

#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

struct Fixture
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QList<qint64> attemptsAtMs;
    const nanoseconds start = clock->monotonicNow();
    // Every attempt fails at once: the link is lost again and the owner updates.
    ReconnectBackoff backoff{
        clock, [this] {
            attemptsAtMs.append(duration_cast<milliseconds>(clock->monotonicNow() - start).count());
            backoff.update(true);
        }};
};

} // namespace

class ReconnectBackoffTest final : public QObject
{
    Q_OBJECT

private slots:
    void waitsGrowThenStay();
    void whatStartsTheWaitsAgain_data();
    void whatStartsTheWaitsAgain();
    void switchedOffOrLinkBackCancels();
};

void ReconnectBackoffTest::waitsGrowThenStay()
{
    Fixture f;
    f.backoff.update(true);
    // A second update while one is scheduled changes nothing.
    f.backoff.update(true);
    f.clock->advance(120s);
    QCOMPARE(f.attemptsAtMs, (QList<qint64>{2000, 6000, 14000, 30000, 60000, 90000, 120000}));
    QCOMPARE(f.backoff.attemptCount(), 7);
    QVERIFY(f.backoff.isScheduled());
}

void ReconnectBackoffTest::whatStartsTheWaitsAgain_data()
{
    QTest::addColumn<bool>("userActed");
    QTest::newRow("a link came up") << false;
    QTest::newRow("the user acted") << true;
}

void ReconnectBackoffTest::whatStartsTheWaitsAgain()
{
    QFETCH(bool, userActed);
    Fixture f;
    f.backoff.update(true);
    f.clock->advance(14s);
    QCOMPARE(f.backoff.attemptCount(), 3);
    if (userActed) {
        f.backoff.reset();
        QVERIFY(!f.backoff.isScheduled());
    } else {
        f.backoff.linkEstablished();
        f.backoff.update(false);
    }
    QCOMPARE(f.backoff.attemptCount(), 0);
    f.attemptsAtMs.clear();
    f.backoff.update(true);
    f.clock->advance(2s);
    QCOMPARE(f.attemptsAtMs, (QList<qint64>{16000}));
}

void ReconnectBackoffTest::switchedOffOrLinkBackCancels()
{
    Fixture f;
    f.backoff.setEnabled(false);
    f.backoff.update(true);
    QVERIFY(!f.backoff.isScheduled());

    f.backoff.setEnabled(true);
    f.backoff.update(true);
    QVERIFY(f.backoff.isScheduled());
    // Switched off while a wait runs: the wait ends without an attempt.
    f.backoff.setEnabled(false);
    f.clock->advance(3s);
    QVERIFY(f.attemptsAtMs.isEmpty());

    f.backoff.setEnabled(true);
    f.backoff.update(true);
    f.backoff.update(false);
    f.clock->advance(60s);
    QVERIFY(f.attemptsAtMs.isEmpty());
    QCOMPARE(f.clock->activeTimerCount(), 0);
}

QTEST_GUILESS_MAIN(ReconnectBackoffTest)
#include "reconnect_backoff_test.moc"
