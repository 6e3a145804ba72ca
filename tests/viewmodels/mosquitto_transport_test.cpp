// The transport with its broker away, on the manual clock: the bedside carries on, retries with
// the back-off, keeps its outbox bounded and counts what it dropped. (With a real broker: the
// ward end-to-end test.)

#include "services/ward/mosquitto_transport.h"
#include "viewmodels/manual_clock.h"
#include "viewmodels/ward_link.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;

namespace {

// A loopback port nothing listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. It has to be read while the server still listens;
    // the destructor then closes the server, so a later connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

WardConfig plainLoopback()
{
    WardConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = closedPort();
    config.tls = false;
    config.wardId = QStringLiteral("ward1");
    config.bedId = QStringLiteral("bed1");
    return config;
}

// Lets the refused connection come back from the kernel, then runs the housekeeping.
void settle(ManualClock &clock)
{
    // The socket is real though the timers are not: real time has to pass here for the refusal to
    // arrive, and the manual clock then has to move for the transport to act on it.
    QTest::qWait(50);
    clock.advance(MosquittoTransport::housekeepingPeriod);
}

} // namespace

// The tests share no state: each makes its own configuration and clock, with the clock declared
// before the transport so that it outlives it.
class MosquittoTransportTest final : public QObject
{
    Q_OBJECT

private slots:
    void aBrokerDownAtStartIsRetriedWithTheBackoff()
    {
        ManualClock clock;
        const WardConfig config = plainLoopback();
        MosquittoTransport transport(config, WardLink::offlineMessage(config), clock);
        transport.start();
        settle(clock);
        // The attempt made by start() counts as the first, which is why the loop below expects i +
        // 1 before a wait ends and i + 2 after it.
        QCOMPARE(transport.attempts(), 1);
        QCOMPARE(transport.fault(), WardFault::unreachable);
        QVERIFY(!transport.isConnected());

        // 2, 4, 8, 16, 30, 30 s between attempts.
        const QList<int> waits{2, 4, 8, 16, 30, 30};
        for (int i = 0; i < waits.size(); ++i) {
            // settle() has already used one housekeeping period of the wait, so it is taken off
            // here. For the first wait this stops 10 ms short of 2 s, still with one attempt; the
            // last 10 ms and the next settle() bring the second.
            clock.advance(seconds(waits.at(i)) - MosquittoTransport::housekeepingPeriod
                          - milliseconds(10));
            QCOMPARE(transport.attempts(), i + 1);
            clock.advance(milliseconds(10));
            settle(clock);
            QCOMPARE(transport.attempts(), i + 2);
        }
        transport.stop(WardLink::offlineMessage(config));
        // Five minutes is far beyond the longest wait of 30 s, so a retry still scheduled would
        // show. The count stays at 7: the first attempt and six retries.
        clock.advance(minutes(5));
        QCOMPARE(transport.attempts(), waits.size() + 1);
    }

    void theOutboxStaysBoundedWhileTheBrokerIsAway()
    {
        ManualClock clock;
        const WardConfig config = plainLoopback();
        MosquittoTransport transport(config, WardLink::offlineMessage(config), clock,
                                     WardOutbox::Limits{5, 40});
        transport.start();
        // The loop publishes 1000 maps, 1000 states and, at every tenth i, 100 events, while the
        // clock stands still.
        for (int i = 0; i < 1000; ++i) {
            transport.publish(WardMessage{WardMessage::Kind::map, config.topic("map"),
                                          QByteArray(2000, 'm'), 0, false});
            transport.publish(WardMessage{WardMessage::Kind::state, config.topic("state"),
                                          QByteArray::number(i), 1, true});
            if (i % 10 == 0)
                transport.publish(WardMessage{WardMessage::Kind::event, config.topic("events"),
                                              QByteArray::number(i), 1, false});
        }
        // Five maps and 40 events fill their limits, and one state waits because a newer state
        // takes the place of the older. That leaves 1000 - 5 = 995 maps and 100 - 40 = 60 events
        // dropped; the replaced states are in neither count.
        QCOMPARE(transport.waiting(), std::size_t(5 + 40 + 1));
        QCOMPARE(transport.droppedMaps(), quint64(995));
        QCOMPARE(transport.droppedEvents(), quint64(60));
        transport.stop(std::nullopt);
    }

    // Unusable local files are a fault of their own, found before any connection.
    void anUnreadableKeyIsNamedAndNotRetried()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile ca(dir.filePath(QStringLiteral("ca.crt")));
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write("not a certificate\n");
        // Closing flushes the text to disk, so the transport finds a file that exists but holds no
        // certificate, beside two paths that do not exist.
        ca.close();
        ManualClock clock;
        WardConfig config = plainLoopback();
        config.tls = true;
        config.caFile = ca.fileName();
        config.certFile = dir.filePath(QStringLiteral("missing.crt"));
        config.keyFile = dir.filePath(QStringLiteral("missing.key"));
        MosquittoTransport transport(config, WardLink::offlineMessage(config), clock);
        transport.start();
        // The fault is expected straight from start(), with no settle() between. The minute that
        // follows is longer than any back-off wait, so zero attempts means no retry was scheduled
        // either.
        QCOMPARE(transport.fault(), WardFault::badLocalFiles);
        clock.advance(minutes(1));
        QCOMPARE(transport.attempts(), 0);
    }
};

QTEST_GUILESS_MAIN(MosquittoTransportTest)
#include "mosquitto_transport_test.moc"
