// The device link alone, over scripted channels and a manual clock: only the current attempt is
// heard, a frame's metadata is taken before its telemetry goes on, and letting the link go leaves
// nothing of the attempt behind.

#include "controller_test_support.h"
#include "viewmodels/device_link.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString defaultUrl = QStringLiteral("ws://127.0.0.1:9");

struct Rig
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeChannels channels;
    DeviceLink link{clock, channels.factory(), defaultUrl, defaultUrl, QLocale(QLocale::English)};
    // What the link told, in order.
    QStringList told;

    Rig()
    {
        QObject::connect(&link, &DeviceLink::changed, &link, [this] {
            told.append(QStringLiteral("changed %1%2")
                            .arg(int(link.status()))
                            .arg(link.isRemoteMock() ? QStringLiteral(" mock") : QString()));
        });
        QObject::connect(&link, &DeviceLink::established, &link,
                         [this] { told.append(QStringLiteral("established")); });
        QObject::connect(&link, &DeviceLink::telemetryReceived, &link,
                         [this](const QJsonObject &) { told.append(QStringLiteral("telemetry")); });
        QObject::connect(&link, &DeviceLink::frameDiscarded, &link,
                         [this](const QString &) { told.append(QStringLiteral("discarded")); });
    }
    QStringList take() { return std::exchange(told, {}); }
};

QString changed(Esp32ConnectionStatus status, bool mock = false)
{
    return QStringLiteral("changed %1%2")
        .arg(int(status))
        .arg(mock ? QStringLiteral(" mock") : QString());
}

enum class LateEvent { ready, failed, done, telemetry, timeout };

} // namespace

class DeviceLinkTest final : public QObject
{
    Q_OBJECT

private slots:
    void aFrameIsTakenInOrder();
    void anOutdatedAttemptIsNotHeard_data();
    void anOutdatedAttemptIsNotHeard();
    void releaseLeavesNothingBehind();
};

void DeviceLinkTest::aFrameIsTakenInOrder()
{
    Rig rig;
    rig.link.startAttempt();
    QCOMPARE(rig.take(), QStringList{changed(Esp32ConnectionStatus::connecting)});

    // A frame before the handshake's own signal: the device is plainly there. Its metadata is
    // taken (and told) first, so that whoever makes the reading sees the source it came from.
    emit rig.channels.last()->textMessageReceived(frameText(mockFrame(QStringLiteral("walk"))));
    QCOMPARE(rig.take(), (QStringList{changed(Esp32ConnectionStatus::connecting, true),
                                      QStringLiteral("telemetry"),
                                      changed(Esp32ConnectionStatus::connected, true)}));
    QCOMPARE(rig.link.remoteMode(), QStringLiteral("walk"));

    emit rig.channels.last()->ready();
    QCOMPARE(rig.take(), QStringList{QStringLiteral("established")});

    // A frame that is not an object: discarded, told on the link, the status kept.
    emit rig.channels.last()->textMessageReceived(QStringLiteral("[1,2]"));
    QCOMPARE(rig.take(), (QStringList{QStringLiteral("discarded"),
                                      changed(Esp32ConnectionStatus::connected, true)}));
    QVERIFY(rig.link.errorMessage().has_value());
    QCOMPARE(rig.link.status(), Esp32ConnectionStatus::connected);
}

void DeviceLinkTest::anOutdatedAttemptIsNotHeard_data()
{
    QTest::addColumn<LateEvent>("event");
    QTest::newRow("ready") << LateEvent::ready;
    QTest::newRow("failed") << LateEvent::failed;
    QTest::newRow("done") << LateEvent::done;
    QTest::newRow("telemetry") << LateEvent::telemetry;
    QTest::newRow("its time-out") << LateEvent::timeout;
}

void DeviceLinkTest::anOutdatedAttemptIsNotHeard()
{
    QFETCH(LateEvent, event);
    Rig rig;
    rig.link.startAttempt();
    FakeChannel *first = rig.channels.last();
    rig.clock->advance(3s);
    rig.link.startAttempt();
    QCOMPARE(rig.link.generation(), 2);
    QVERIFY(rig.channels.record(0).closed);
    QVERIFY(rig.channels.record(0).retired);
    rig.take();

    switch (event) {
    case LateEvent::ready:
        emit first->ready();
        break;
    case LateEvent::failed:
        emit first->failed(QStringLiteral("Connection refused"),
                           DeviceLinkError::connectionRefused);
        break;
    case LateEvent::done:
        emit first->done();
        break;
    case LateEvent::telemetry:
        emit first->textMessageReceived(frameText(telemetryFrame(100)));
        break;
    case LateEvent::timeout:
        // The first attempt's time-out would have fallen due a second later; the second's not yet.
        rig.clock->advance(2s);
        break;
    }
    QCOMPARE(rig.take(), QStringList{});
    QCOMPARE(rig.link.status(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.link.errorMessage(), std::nullopt);
    QVERIFY(!rig.channels.record(1).closed);
}

void DeviceLinkTest::releaseLeavesNothingBehind()
{
    Rig rig;
    rig.link.startAttempt();
    emit rig.channels.last()->ready();
    rig.link.requestSnapshot();
    QCOMPARE(rig.channels.record(0).sent, QStringList{QStringLiteral("snapshot")});
    QVERIFY(rig.link.isSnapshotPending());
    rig.take();

    rig.link.release();
    // Told by the owner, which changes its own state alongside.
    QCOMPARE(rig.take(), QStringList{});
    QCOMPARE(rig.link.status(), Esp32ConnectionStatus::disconnected);
    QVERIFY(!rig.link.isSnapshotPending());
    QVERIFY(rig.channels.record(0).retired);
    QCOMPARE(rig.clock->activeTimerCount(), 0);

    // Nothing to send to: the refusal is on show rather than silence.
    QVERIFY(!rig.link.sendCommand(QStringLiteral("mode:walk")));
    QCOMPARE(rig.link.errorMessage(),
             AppLocalizations(QLocale(QLocale::English)).text(QStringLiteral("no_active_socket")));
    QCOMPARE(rig.take(), QStringList{changed(Esp32ConnectionStatus::disconnected)});

    // A new language words the next text; the old one is cleared.
    rig.link.setLocale(QLocale(QLocale::Spanish));
    QCOMPARE(rig.link.errorMessage(), std::nullopt);
}

QTEST_GUILESS_MAIN(DeviceLinkTest)
#include "device_link_test.moc"
