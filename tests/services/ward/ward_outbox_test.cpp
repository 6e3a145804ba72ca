// The ward's outbox while the broker is away: bounded, maps dropped first, retained messages
// replaced by their newer self, events kept up to their limit and every drop counted.

#include "services/ward/ward_backoff.h"
#include "services/ward/ward_outbox.h"

#include <QTest>

#include <deque>

namespace {

WardMessage message(WardMessage::Kind kind, const QByteArray &payload, const QByteArray &topic = {})
{
    const QByteArray leaf = kind == WardMessage::Kind::map     ? "map"
                            : kind == WardMessage::Kind::event ? "events"
                            : kind == WardMessage::Kind::state ? "state"
                                                               : "presence";
    return WardMessage{kind, topic.isEmpty() ? "varnelo/v1/w/b/" + leaf : topic, payload, 1,
                       kind == WardMessage::Kind::state || kind == WardMessage::Kind::presence};
}

QList<QByteArray> drain(WardOutbox &outbox)
{
    QList<QByteArray> payloads;
    while (const std::optional<WardMessage> next = outbox.take())
        payloads << next->payload;
    return payloads;
}

} // namespace

class WardOutboxTest final : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheOrderOfArrival()
    {
        WardOutbox outbox;
        outbox.push(message(WardMessage::Kind::presence, "online"));
        outbox.push(message(WardMessage::Kind::state, "s1"));
        outbox.push(message(WardMessage::Kind::event, "e1"));
        outbox.push(message(WardMessage::Kind::map, "m1"));
        QCOMPARE(drain(outbox), (QList<QByteArray>{"online", "s1", "e1", "m1"}));
        QVERIFY(outbox.isEmpty());
    }

    void aNewerRetainedMessageReplacesTheWaitingOne()
    {
        WardOutbox outbox;
        outbox.push(message(WardMessage::Kind::state, "s1"));
        outbox.push(message(WardMessage::Kind::event, "e1"));
        outbox.push(message(WardMessage::Kind::state, "s2"));
        outbox.push(message(WardMessage::Kind::presence, "online"));
        outbox.push(message(WardMessage::Kind::presence, "offline"));
        // Another bed's state is another topic: both stay.
        outbox.push(message(WardMessage::Kind::state, "other", "varnelo/v1/w/c/state"));
        QCOMPARE(drain(outbox), (QList<QByteArray>{"s2", "e1", "offline", "other"}));
    }

    void mapsGoFirstAndEventsStayUpToTheirLimit()
    {
        WardOutbox outbox(WardOutbox::Limits{2, 3});
        for (int i = 1; i <= 5; ++i) {
            outbox.push(message(WardMessage::Kind::map, "m" + QByteArray::number(i)));
            outbox.push(message(WardMessage::Kind::event, "e" + QByteArray::number(i)));
        }
        outbox.push(message(WardMessage::Kind::state, "s"));
        QCOMPARE(outbox.mapCount(), std::size_t(2));
        QCOMPARE(outbox.eventCount(), std::size_t(3));
        QCOMPARE(outbox.droppedMaps(), quint64(3));
        QCOMPARE(outbox.droppedEvents(), quint64(2));
        // The newest of each kind survive, still in order; the state is never dropped.
        QCOMPARE(drain(outbox), (QList<QByteArray>{"e3", "m4", "e4", "m5", "e5", "s"}));
    }

    void aMessagePutBackComesOutFirst()
    {
        WardOutbox outbox(WardOutbox::Limits{1, 1});
        outbox.push(message(WardMessage::Kind::event, "e1"));
        outbox.push(message(WardMessage::Kind::map, "m1"));
        std::optional<WardMessage> first = outbox.take();
        QVERIFY(first);
        outbox.putBack(std::move(*first));
        QCOMPARE(outbox.eventCount(), std::size_t(1));
        QCOMPARE(drain(outbox), (QList<QByteArray>{"e1", "m1"}));
        QCOMPARE(outbox.droppedEvents(), quint64(0));
    }

    // Messages the broker refused come back in their order; a refused state whose topic has a
    // newer one waiting is out of date and is not given back, else a later push would replace the
    // newer one in place and the refused one would be published last.
    void refusedMessagesComeBackInOrderAndAnOldStateNever()
    {
        WardOutbox outbox;
        outbox.push(message(WardMessage::Kind::state, "s1"));
        outbox.push(message(WardMessage::Kind::event, "e1"));
        outbox.push(message(WardMessage::Kind::event, "e2"));
        std::deque<WardMessage> refused;
        while (std::optional<WardMessage> taken = outbox.take())
            refused.push_back(std::move(*taken));
        outbox.push(message(WardMessage::Kind::state, "s2"));
        outbox.push(message(WardMessage::Kind::event, "e3"));
        for (auto it = refused.rbegin(); it != refused.rend(); ++it)
            outbox.putBack(std::move(*it));
        outbox.push(message(WardMessage::Kind::state, "s3"));
        QCOMPARE(drain(outbox), (QList<QByteArray>{"e1", "e2", "s3", "e3"}));
    }

    void backoffDoublesFromTwoToThirtySecondsAndStartsOverAfterASuccess()
    {
        using std::chrono::milliseconds;
        WardBackoff backoff;
        QList<qint64> delays;
        for (int i = 0; i < 7; ++i)
            delays << backoff.next().count();
        QCOMPARE(delays, (QList<qint64>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
        backoff.reset();
        QCOMPARE(backoff.next(), milliseconds(2000));
    }
};

QTEST_GUILESS_MAIN(WardOutboxTest)
#include "ward_outbox_test.moc"
