// The controller's bedside rules on a manual clock and scripted channels: when the data on show
// counts as current, the automatic reconnection and its back-off, one source per history, and
// typed URLs with a scheme the device does not speak.

#include "controller_test_support.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString fakeDefaultUrl = QStringLiteral("ws://127.0.0.1:9");

struct Rig
{
    Rig()
        : clock(std::make_shared<ManualClock>())
        , controller(QLocale(QLocale::English),
                     fakeControllerSeams(channels, clock, 11, fakeDefaultUrl))
        , changed(&controller, &DashboardController::changed)
    {}

    int changes()
    {
        const int count = int(changed.count());
        changed.clear();
        return count;
    }
    FakeChannel *connected()
    {
        controller.connect();
        FakeChannel *channel = channels.last();
        emit channel->ready();
        changed.clear();
        return channel;
    }
    void frame(FakeChannel *channel, int cellValue = 100)
    {
        emit channel->textMessageReceived(frameText(telemetryFrame(cellValue)));
    }

    std::shared_ptr<ManualClock> clock;
    FakeChannels channels;
    DashboardController controller;
    QSignalSpy changed;
};

// What ends the current data in the stale-data table.
enum class Loss { silence, deviceCloses, linkFails, userReconnects, simulationStops };

} // namespace

Q_DECLARE_METATYPE(Loss)

class DashboardControllerFreshnessTest final : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsCurrentBeforeTheFirstReading();
    void currentDataEndsAndComesBack_data();
    void currentDataEndsAndComesBack();
    void framesKeepTheDataCurrent();
    void backoffSchedule();
    void userActionsResetTheBackoff_data();
    void userActionsResetTheBackoff();
    void reconnectsAfterTheDeviceClosesAndStopsWhenConnected();
    void switchedOffNoRetry();
    void historyHoldsOneSource();
    void foreignSchemesAreInvalid_data();
    void foreignSchemesAreInvalid();
    void snapshotIsBusyUntilAnswerOrTwoSeconds();
};

void DashboardControllerFreshnessTest::nothingIsCurrentBeforeTheFirstReading()
{
    Rig rig;
    QCOMPARE(rig.controller.lastReadingTime(), std::nullopt);
    FakeChannel *channel = rig.connected();
    // Connected, even metadata arriving, but no reading yet.
    emit channel->textMessageReceived(QStringLiteral("{}"));
    QVERIFY(!rig.controller.hasCurrentData());
    QCOMPARE(rig.controller.lastReadingTime(), std::nullopt);
    rig.changes();

    rig.clock->advance(250ms);
    const Timestamp arrival = rig.clock->wallNow();
    rig.frame(channel);
    QVERIFY(rig.controller.hasCurrentData());
    QCOMPARE(rig.controller.lastReadingTime(), arrival);
    QCOMPARE(rig.changes(), 1);
}

void DashboardControllerFreshnessTest::currentDataEndsAndComesBack_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::newRow("five seconds without a frame") << Loss::silence;
    QTest::newRow("the device closes the link") << Loss::deviceCloses;
    QTest::newRow("the link fails") << Loss::linkFails;
    QTest::newRow("the user reconnects") << Loss::userReconnects;
    QTest::newRow("the simulation stops") << Loss::simulationStops;
}

void DashboardControllerFreshnessTest::currentDataEndsAndComesBack()
{
    QFETCH(Loss, loss);
    Rig rig;
    rig.controller.setAutoReconnect(false);
    FakeChannel *channel = nullptr;
    if (loss == Loss::simulationStops) {
        rig.controller.toggleSimulation();
    } else {
        channel = rig.connected();
        rig.frame(channel);
    }
    QVERIFY(rig.controller.hasCurrentData());
    const std::optional<Timestamp> last = rig.controller.lastReadingTime();
    QVERIFY(last);
    rig.changes();

    switch (loss) {
    case Loss::silence:
        rig.clock->advance(4999ms);
        QVERIFY(rig.controller.hasCurrentData());
        QCOMPARE(rig.changes(), 0);
        rig.clock->advance(1ms);
        break;
    case Loss::deviceCloses:
        emit channel->done();
        break;
    case Loss::linkFails:
        emit channel->failed(QStringLiteral("Connection reset"), DeviceLinkError::remoteClosed);
        break;
    case Loss::userReconnects:
        rig.controller.connect();
        // The new link is up, but nothing was read on it yet.
        emit rig.channels.last()->ready();
        break;
    case Loss::simulationStops:
        rig.controller.toggleSimulation();
        break;
    }
    QVERIFY(!rig.controller.hasCurrentData());
    QCOMPARE(rig.changes(), loss == Loss::userReconnects ? 2 : 1); // connecting, connected
    // The time of the last reading stays, for the banner.
    QCOMPARE(rig.controller.lastReadingTime(), last);
    // Nothing more happens while nothing arrives.
    rig.clock->advance(60s);
    QCOMPARE(rig.changes(), 0);

    // A new reading makes it current again at once; a link that is merely ready does not.
    if (loss == Loss::simulationStops) {
        rig.controller.toggleSimulation();
    } else {
        if (loss == Loss::userReconnects)
            channel = rig.channels.last();
        else if (loss != Loss::silence)
            channel = rig.connected();
        QVERIFY(!rig.controller.hasCurrentData());
        rig.changes();
        rig.frame(channel);
    }
    QVERIFY(rig.controller.hasCurrentData());
    QCOMPARE(rig.changes(), 1);
    QVERIFY(*rig.controller.lastReadingTime() > *last);
}

void DashboardControllerFreshnessTest::framesKeepTheDataCurrent()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    // A frame every 4 s for a minute never lets five seconds of silence build up; the watch
    // stays one timer however many frames arrive.
    for (int i = 0; i < 15; ++i) {
        rig.frame(channel, i);
        rig.clock->advance(4s);
        QVERIFY(rig.controller.hasCurrentData());
    }
    QCOMPARE(rig.changes(), 1); // the first reading only
    QCOMPARE(rig.clock->activeTimerCount(), 1);
    // Frames that only carry metadata are signs of life of the link, not readings.
    for (int i = 0; i < 4; ++i) {
        emit channel->textMessageReceived(QStringLiteral("{}"));
        rig.clock->advance(1s);
    }
    QVERIFY(!rig.controller.hasCurrentData());
    QCOMPARE(rig.changes(), 1);
}

void DashboardControllerFreshnessTest::backoffSchedule()
{
    Rig rig;
    rig.controller.connect();
    QCOMPARE(rig.channels.count(), 1);
    const QList<std::chrono::milliseconds> waits{2s, 4s, 8s, 16s, 30s, 30s, 30s};
    for (qsizetype i = 0; i < waits.size(); ++i) {
        // The attempt fails; the next one starts exactly after the wait, counted from the failure.
        emit rig.channels.last()->failed(QStringLiteral("Connection refused"),
                                         DeviceLinkError::connectionRefused);
        QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
        QVERIFY(rig.controller.isReconnectScheduled());
        const int generation = rig.controller.connectionGeneration();
        rig.clock->advance(waits.at(i) - 1ms);
        QCOMPARE(rig.channels.count(), int(i) + 1);
        rig.clock->advance(1ms);
        QCOMPARE(rig.channels.count(), int(i) + 2);
        // An ordinary attempt with its own number, shown as connecting.
        QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
        QCOMPARE(rig.controller.connectionGeneration(), generation + 1);
        QCOMPARE(rig.controller.automaticAttemptCount(), int(i) + 1);
        QVERIFY(!rig.controller.isReconnectScheduled());
    }
    // An attempt that times out counts the same: the next wait follows its time-out.
    rig.clock->advance(DashboardController::readyTimeout);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    rig.clock->advance(30s);
    QCOMPARE(rig.channels.count(), int(waits.size()) + 2);

    // Success resets the back-off: the next loss waits 2 s again.
    emit rig.channels.last()->ready();
    QCOMPARE(rig.controller.automaticAttemptCount(), 0);
    emit rig.channels.last()->done();
    const int before = rig.channels.count();
    rig.clock->advance(2s);
    QCOMPARE(rig.channels.count(), before + 1);
}

void DashboardControllerFreshnessTest::userActionsResetTheBackoff_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Reconnect") << QStringLiteral("reconnect");
    QTest::newRow("Apply URL") << QStringLiteral("apply");
    QTest::newRow("Simulate, then stop") << QStringLiteral("simulate");
}

void DashboardControllerFreshnessTest::userActionsResetTheBackoff()
{
    QFETCH(QString, action);
    Rig rig;
    rig.controller.connect();
    // Three failures: the next wait would be 16 s.
    for (const auto wait : {2s, 4s, 8s}) {
        emit rig.channels.last()->failed(QStringLiteral("x"), DeviceLinkError::connectionRefused);
        rig.clock->advance(wait);
    }
    QCOMPARE(rig.controller.automaticAttemptCount(), 3);

    if (action == QLatin1String("reconnect")) {
        rig.controller.connect();
    } else if (action == QLatin1String("apply")) {
        QCOMPARE(rig.controller.applySocketUrl(QStringLiteral("127.0.0.1:8181")),
                 ApplyUrlResult::applied);
    } else {
        rig.controller.toggleSimulation();
        // No attempt while simulating, however long it runs.
        const int count = rig.channels.count();
        rig.clock->advance(120s);
        QCOMPARE(rig.channels.count(), count);
        rig.controller.toggleSimulation();
        QCOMPARE(rig.controller.automaticAttemptCount(), 0);
        rig.clock->advance(2s);
        QCOMPARE(rig.channels.count(), count + 1);
        return;
    }
    QCOMPARE(rig.controller.automaticAttemptCount(), 0);
    emit rig.channels.last()->failed(QStringLiteral("x"), DeviceLinkError::connectionRefused);
    const int count = rig.channels.count();
    rig.clock->advance(2s);
    QCOMPARE(rig.channels.count(), count + 1);
}

void DashboardControllerFreshnessTest::reconnectsAfterTheDeviceClosesAndStopsWhenConnected()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    rig.frame(channel);
    emit channel->done();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
    rig.clock->advance(2s);
    QCOMPARE(rig.channels.count(), 2);
    QVERIFY(rig.channels.record(0).closed);
    emit rig.channels.last()->ready();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    // Connected: nothing more is scheduled, however long the link lives.
    QVERIFY(!rig.controller.isReconnectScheduled());
    rig.clock->advance(300s);
    QCOMPARE(rig.channels.count(), 2);
    rig.controller.dispose();
    QCOMPARE(rig.clock->activeTimerCount(), 0);
}

void DashboardControllerFreshnessTest::switchedOffNoRetry()
{
    Rig rig;
    rig.controller.connect();
    emit rig.channels.last()->failed(QStringLiteral("x"), DeviceLinkError::connectionRefused);
    QVERIFY(rig.controller.isReconnectScheduled());
    rig.changes();
    rig.controller.setAutoReconnect(false);
    QVERIFY(!rig.controller.autoReconnect());
    QCOMPARE(rig.changes(), 1);
    QVERIFY(!rig.controller.isReconnectScheduled());
    rig.clock->advance(600s);
    QCOMPARE(rig.channels.count(), 1);
    // Switched on again while the link is down: the back-off starts where it stood.
    rig.controller.setAutoReconnect(true);
    rig.clock->advance(2s);
    QCOMPARE(rig.channels.count(), 2);
}

void DashboardControllerFreshnessTest::historyHoldsOneSource()
{
    Rig rig;
    rig.controller.setAutoReconnect(false);
    // Device readings with a high point, five seconds of them.
    FakeChannel *channel = rig.connected();
    for (int i = 0; i < 5; ++i) {
        rig.frame(channel, 3600 + i);
        rig.clock->advance(1s);
    }
    QCOMPARE(rig.controller.historyService().pressureHistory().size(), qsizetype(5));
    const int deviceStreak = rig.controller.highPressureStreak();
    QCOMPARE(deviceStreak, 5);

    // The simulation starts a history of its own; the device's figures are gone from it, and its
    // streak counts from its own first reading.
    const Timestamp simulationStart = rig.clock->wallNow();
    rig.controller.toggleSimulation();
    QVERIFY(rig.controller.highPressureStreak() <= 1);
    rig.clock->advance(3s);
    const auto &pressure = rig.controller.historyService().pressureHistory();
    QVERIFY(pressure.size() >= 2);
    QVERIFY(pressure.at(0).timestamp() >= simulationStart);

    // Back to the device: only its readings, counted from its first.
    channel = rig.connected();
    rig.clock->advance(1s);
    rig.frame(channel, 50);
    QCOMPARE(rig.controller.historyService().pressureHistory().size(), qsizetype(1));
    QCOMPARE(rig.controller.historySummary().maxPressure(), 50);
    QCOMPARE(rig.controller.highPressureStreak(), 0);
    // Readings of one source keep accumulating.
    rig.clock->advance(1s);
    rig.frame(channel, 60);
    QCOMPARE(rig.controller.historyService().pressureHistory().size(), qsizetype(2));
}

void DashboardControllerFreshnessTest::foreignSchemesAreInvalid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hintScheme"); // empty: no hint
    QTest::addColumn<ApplyUrlResult>("result");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:81") << QStringLiteral("http")
                          << ApplyUrlResult::invalid;
    QTest::newRow("https, blanks around") << QStringLiteral("  https://127.0.0.1  ")
                                          << QStringLiteral("https") << ApplyUrlResult::invalid;
    QTest::newRow("ftp") << QStringLiteral("ftp://host/x") << QStringLiteral("ftp")
                         << ApplyUrlResult::invalid;
    QTest::newRow("upper case HTTP") << QStringLiteral("HTTP://h") << QStringLiteral("HTTP")
                                     << ApplyUrlResult::invalid;
    QTest::newRow("ws kept") << QStringLiteral("ws://127.0.0.1:82") << QString()
                             << ApplyUrlResult::applied;
    QTest::newRow("wss kept") << QStringLiteral("wss://127.0.0.1:82") << QString()
                              << ApplyUrlResult::applied;
    QTest::newRow("bare address gets ws://") << QStringLiteral("127.0.0.1:82") << QString()
                                             << ApplyUrlResult::applied;
    QTest::newRow("no host: invalid without hint") << QStringLiteral("ws://") << QString()
                                                   << ApplyUrlResult::invalid;
}

void DashboardControllerFreshnessTest::foreignSchemesAreInvalid()
{
    QFETCH(QString, typed);
    QFETCH(QString, hintScheme);
    QFETCH(ApplyUrlResult, result);
    Rig rig;
    rig.controller.setAutoReconnect(false);
    const QString before = rig.controller.socketUrl();
    QCOMPARE(rig.controller.applySocketUrl(typed), result);
    if (result != ApplyUrlResult::invalid)
        return;
    QCOMPARE(rig.controller.socketUrl(), before);
    QCOMPARE(rig.channels.count(), 0);
    const QString invalid = QStringLiteral("Invalid URL. Use ws://192.168.4.1:81 or ws://127.0.0.1:81");
    if (hintScheme.isEmpty()) {
        QCOMPARE(rig.controller.errorMessage(), invalid);
        return;
    }
    QCOMPARE(rig.controller.errorMessage(),
             invalid + QStringLiteral(" The device speaks WebSocket: its address starts with "
                                      "ws://, not %1://.")
                           .arg(hintScheme));
    QCOMPARE(invalidUrlMessage(typed, AppLocalizations(QLocale(QLocale::English))),
             *rig.controller.errorMessage());
}

void DashboardControllerFreshnessTest::snapshotIsBusyUntilAnswerOrTwoSeconds()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    rig.controller.requestSnapshot();
    QVERIFY(rig.controller.isSnapshotPending());
    QCOMPARE(rig.changes(), 1);
    rig.clock->advance(500ms);
    rig.frame(channel); // the answer
    QVERIFY(!rig.controller.isSnapshotPending());
    QCOMPARE(rig.changes(), 1); // one notification: answered, and the data is current

    // No answer: the busy state ends after two seconds by itself.
    rig.controller.requestSnapshot();
    rig.changes();
    rig.clock->advance(1999ms);
    QVERIFY(rig.controller.isSnapshotPending());
    rig.clock->advance(1ms);
    QVERIFY(!rig.controller.isSnapshotPending());
    QCOMPARE(rig.changes(), 1);

    // A refused command is never busy.
    rig.controller.toggleSimulation();
    rig.controller.requestSnapshot();
    QVERIFY(!rig.controller.isSnapshotPending());
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("There is no active WebSocket for sending commands."));
}

QTEST_GUILESS_MAIN(DashboardControllerFreshnessTest)
#include "dashboard_controller_freshness_test.moc"
