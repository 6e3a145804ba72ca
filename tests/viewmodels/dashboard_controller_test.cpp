// The controller's state machine, message handling, throttle and user operations, driven by a
// scripted channel and a manual clock so that every event order is exact.

#include "controller_test_support.h"
#include "models/frame_decoder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Nothing contacts this address: the scripted channels only record the URL they were asked to
// open.
const QString fakeDefaultUrl = QStringLiteral("ws://127.0.0.1:9");

const QString timeoutText = QStringLiteral(
    "ESP32 did not respond. Use simulation or tap Reconnect when it is available.");
// Expected for socket errors whose description is recognised as a kind of time-out; other
// descriptions are passed through behind a prefix.
const QString unavailableText
    = QStringLiteral("Could not connect to the ESP32. Check Wi-Fi/IP or use simulated data.");
const QString noSocketText = QStringLiteral("There is no active WebSocket for sending commands.");
const QString invalidUrlText
    = QStringLiteral("Invalid URL. Use ws://192.168.4.1:81 or ws://127.0.0.1:81");

// One controller on a manual clock and scripted channels, in English.
struct Rig
{
    // Members are initialised in the order of their declaration, so clock and channels exist
    // before the seams built from them reach the controller.
    explicit Rig(const QString &defaultUrl = fakeDefaultUrl)
        : clock(std::make_shared<ManualClock>())
        , controller(QLocale(QLocale::English), fakeControllerSeams(channels, clock, 7, defaultUrl))
        , changed(&controller, &DashboardController::changed)
        , published(&controller, &DashboardController::readingPublished)
    {}

    // Delivers the queued stream events.
    void deliver() { QCoreApplication::sendPostedEvents(&controller, QEvent::MetaCall); }
    // Counts the notifications since the last call and starts again from zero. Tests also call it
    // just to drop what the set-up caused, and then the result is ignored.
    int changes()
    {
        // Taken before clear(), which empties the spy.
        const int count = int(changed.count());
        changed.clear();
        return count;
    }
    MatReading publishedAt(int index) const { return readingArgument(published.at(index).at(0)); }
    // Connected through a ready signal, notifications reset.
    FakeChannel *connected()
    {
        controller.connect();
        FakeChannel *channel = channels.last();
        // The test emits the channel's signals itself, and the controller reacts before emit
        // returns. Status and text can therefore be checked on the next line; only published
        // readings need deliver().
        emit channel->ready();
        // Leaves the published spy alone, since connecting publishes no reading.
        changed.clear();
        return channel;
    }

    // The channels are declared ahead of the controller and so outlive it. The spies come last, as
    // they attach to it.
    std::shared_ptr<ManualClock> clock;
    FakeChannels channels;
    DashboardController controller;
    QSignalSpy changed;
    QSignalSpy published;
};

} // namespace

// Each test builds its own Rig and starts from a controller that has not connected yet.
class DashboardControllerTest final : public QObject
{
    Q_OBJECT

private slots:
    void constructionOpensNothing();
    void connectStartsAnAttempt();
    void readySignalConnectsOnce();
    void failureReportedTwiceCountsOnce();
    void errorThenDoneStaysError();
    void timeoutAbortsAndIgnoresLateReady();
    void reconnectOutdatesTheOldAttempt();
    void doneKeepsTextAndChannel();
    void immediateFailure_data();
    void immediateFailure();
    void friendlySocketError_data();
    void friendlySocketError();

    void whiteSpaceMessageIsIgnored();
    void malformedMessagesAreSpacedAndKeepStatus();
    void goodFrameClearsNoticeAndSignsLife();
    void metadataFollowsEveryFrame();
    void binaryFramesAreDecoded();

    void throttleNewestWins();
    void historyIsWrittenBeforeTheStreamEvent();
    void streakCountsEveryReadingAndCaps();

    void disposeSilencesEverything();
    void simulationTicksAndReleasesTheSocket();
    void stoppingSimulationDoesNotReconnect();
    void commands();
    void commandRefusedByTheClient();
    void applySocketUrl_data();
    void applySocketUrl();
    void invalidUrlLeavesConnectionAlone();
    void settingsNotifyOnlyOnChange();
    void historySummaryUsesTheSelectedWindow();
};

// Fixes the starting state other tests rely on. The status already reads connecting although no
// channel exists and no timer runs; the first attempt needs a call to connect().
void DashboardControllerTest::constructionOpensNothing()
{
    Rig rig;
    QCOMPARE(rig.channels.count(), 0);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    QCOMPARE(rig.controller.socketUrl(), fakeDefaultUrl);
    // The generation rises as attempts begin and end, so later tests can tell from it whether an
    // attempt was replaced or retired.
    QCOMPARE(rig.controller.connectionGeneration(), 0);
    QCOMPARE(rig.controller.postureMode(), PatientPostureMode::supine);
    QCOMPARE(rig.controller.historyWindow(), HistoryWindow::fiveMinutes);
    QCOMPARE(rig.controller.isRemoteMock(), false);
    QCOMPARE(rig.controller.remoteMode(), std::nullopt);
    QCOMPARE(rig.controller.highPressureStreak(), 0);
    QCOMPARE(rig.clock->activeTimerCount(), 0);
    QCOMPARE(rig.changes(), 0);
}

void DashboardControllerTest::connectStartsAnAttempt()
{
    Rig rig;
    rig.controller.connect();
    // One notification covers the whole start of the attempt, not one for each value that changes.
    QCOMPARE(rig.changes(), 1);
    QCOMPARE(rig.controller.connectionGeneration(), 1);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.channels.count(), 1);
    QCOMPARE(rig.channels.record(0).url, QUrl(fakeDefaultUrl));
    QCOMPARE(rig.clock->activeTimerCount(), 1); // the ready time-out
}

// A channel may report ready more than once; the second report must not notify again.
void DashboardControllerTest::readySignalConnectsOnce()
{
    Rig rig;
    rig.controller.connect();
    rig.changes();
    emit rig.channels.last()->ready();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    QCOMPARE(rig.changes(), 1);
    // The ready time-out is cancelled. Left running, it would end a working link after four
    // seconds.
    QCOMPARE(rig.clock->activeTimerCount(), 0);
    emit rig.channels.last()->ready();
    QCOMPARE(rig.changes(), 0);
}

// One failure may be reported by several signals. The first retires the attempt, so the second,
// which has another text, finds nothing left to act on.
void DashboardControllerTest::failureReportedTwiceCountsOnce()
{
    Rig rig;
    // The attempt rules themselves, without the automatic retries (tested on their own).
    rig.controller.setAutoReconnect(false);
    rig.controller.connect();
    rig.changes();
    FakeChannel *channel = rig.channels.last();
    emit channel->failed(QStringLiteral("Connection refused"));
    emit channel->failed(QStringLiteral("second description"));
    QCOMPARE(rig.changes(), 1);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("ESP32 connection unavailable: Connection refused"));
    // The attempt took generation 1, and its failure moves on to 2. Events that still belong to 1
    // are outdated from then on.
    QCOMPARE(rig.controller.connectionGeneration(), 2);
    QVERIFY(rig.channels.record(0).closed);
    QVERIFY(rig.channels.record(0).retired);
    QCOMPARE(rig.clock->activeTimerCount(), 0);

    // No automatic retry; Reconnect starts afresh from the error.
    rig.clock->advance(60s);
    // A minute passes on the manual clock without a second channel, so no retry was waiting.
    QCOMPARE(rig.channels.count(), 1);
    rig.controller.connect();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    // Connecting again raises the 2 left by the failure to 3.
    QCOMPARE(rig.controller.connectionGeneration(), 3);
    QCOMPARE(rig.changes(), 1);
}

// After an error the same channel may still report its end or even ready. Neither may hide the
// error, and only the error notifies.
void DashboardControllerTest::errorThenDoneStaysError()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->failed(QStringLiteral("boom"));
    emit channel->done();
    emit channel->ready();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    QCOMPARE(rig.changes(), 1);
}

// The limit is 4000 ms. After it the attempt is aborted and retired, and the text for the user is
// the one about a missing answer.
void DashboardControllerTest::timeoutAbortsAndIgnoresLateReady()
{
    Rig rig;
    rig.controller.connect();
    rig.changes();
    rig.clock->advance(3999ms);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    rig.clock->advance(1ms);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    QCOMPARE(rig.controller.errorMessage(), timeoutText);
    QCOMPARE(rig.changes(), 1);
    // A time-out ends the attempt as a failure does and takes the generation from 1 to 2.
    QCOMPARE(rig.controller.connectionGeneration(), 2);
    QVERIFY(rig.channels.record(0).aborted);
    QVERIFY(rig.channels.record(0).retired);

    // The handshake completing late, and anything else that attempt still says, is ignored.
    emit rig.channels.last()->ready();
    emit rig.channels.last()->failed(QStringLiteral("late"));
    emit rig.channels.last()->textMessageReceived(frameText(telemetryFrame(10)));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    QCOMPARE(rig.controller.errorMessage(), timeoutText);
    QCOMPARE(rig.changes(), 0);
}

// Two attempts overlap in time: the first starts at 0 s and would expire at 4 s, the second starts
// at 2 s and expires at 6 s. Only the second may decide the status.
void DashboardControllerTest::reconnectOutdatesTheOldAttempt()
{
    Rig rig;
    rig.controller.connect();
    rig.clock->advance(2s);
    rig.controller.connect();
    rig.changes();
    QVERIFY(rig.channels.record(0).closed);
    QCOMPARE(rig.channels.count(), 2);
    // One timer and not two: the first attempt's time-out went with its channel.
    QCOMPARE(rig.clock->activeTimerCount(), 1);

    FakeChannel *old = rig.channels.channel(0);
    emit old->ready();
    emit old->done();
    emit old->failed(QStringLiteral("old"));
    // Now at 4.5 s. A time-out left over from the first attempt would have turned the status to
    // error.
    rig.clock->advance(2500ms); // past the old attempt's deadline
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.changes(), 0);

    // Reaches exactly 6 s, which is 4 s after the second attempt began.
    rig.clock->advance(1500ms); // the new attempt's own deadline
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
}

// The end of a link is not a failure: the status changes, but the text on show stays and the
// channel is neither closed nor let go.
void DashboardControllerTest::doneKeepsTextAndChannel()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->textMessageReceived(QStringLiteral("[1]"));
    const std::optional<QString> notice = rig.controller.errorMessage();
    QVERIFY(notice.has_value());
    rig.changes();

    emit channel->done();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
    QCOMPARE(rig.controller.errorMessage(), notice);
    QCOMPARE(rig.changes(), 1);
    QVERIFY(!rig.channels.record(0).closed);

    // The channel is still held: a command still reaches it.
    rig.controller.requestSnapshot();
    // With the channel still held, it is the channel that accepts or refuses a command, so the
    // user gets its reason and not the text about a missing socket.
    QCOMPARE(rig.channels.record(0).sent, QStringList{QStringLiteral("snapshot")});
}

// An empty openFailure means that the channel is not told to fail. In the second row the URL
// itself is at fault, since a port cannot exceed 65535.
void DashboardControllerTest::immediateFailure_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("openFailure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("client refuses")
        << fakeDefaultUrl << QStringLiteral("Unsupported thing")
        << QStringLiteral("ESP32 connection unavailable: Unsupported thing");
    QTest::newRow("url does not parse")
        << QStringLiteral("ws://127.0.0.1:99999") << QString()
        << QStringLiteral("ESP32 connection unavailable: Invalid port");
}

// Covers failures that happen while connect() is still running, before any signal can arrive.
void DashboardControllerTest::immediateFailure()
{
    QFETCH(QString, url);
    QFETCH(QString, openFailure);
    QFETCH(QString, expected);
    Rig rig(url);
    rig.controller.setAutoReconnect(false);
    // Drops any notification from the set-up, so that the count below belongs to connect() alone.
    rig.changes();
    if (!openFailure.isEmpty())
        rig.channels.failNextOpen(openFailure);
    rig.controller.connect();
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    const QString text = rig.controller.errorMessage().value_or(QString());
    // Compares the beginning only, since the parser's message may go on after the expected words.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QCOMPARE(rig.changes(), 2); // connecting, then error
    // A failure inside connect() keeps the attempt's own generation 1. A failure reported later
    // moves on to 2.
    QCOMPARE(rig.controller.connectionGeneration(), 1);
    QCOMPARE(rig.clock->activeTimerCount(), 0);
    // Written as a loop because the number of channels depends on the row; any channel that was
    // made must have been retired.
    for (int i = 0; i < rig.channels.count(); ++i)
        QVERIFY(rig.channels.record(i).retired);
}

// The words for a time-out match in any case, but "errno = 121" only in lower case. A description
// that does not match keeps its own spelling behind the prefix.
void DashboardControllerTest::friendlySocketError_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("errno 121") << QStringLiteral("OS Error: xyz, errno = 121") << unavailableText;
    QTest::newRow("semaphore, mixed case")
        << QStringLiteral("The SeMaPhOrE timeout period has expired") << unavailableText;
    QTest::newRow("semaforo") << QStringLiteral("Tiempo de espera del Semaforo") << unavailableText;
    QTest::newRow("timed out") << QStringLiteral("Connection Timed Out") << unavailableText;
    QTest::newRow("errno of another case")
        << QStringLiteral("ERRNO = 121")
        << QStringLiteral("ESP32 connection unavailable: ERRNO = 121");
    QTest::newRow("kept as it is")
        << QStringLiteral("Connection REFUSED (errno = 111)")
        << QStringLiteral("ESP32 connection unavailable: Connection REFUSED (errno = 111)");
}

void DashboardControllerTest::friendlySocketError()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    Rig rig;
    rig.controller.connect();
    emit rig.channels.last()->failed(description);
    QCOMPARE(rig.controller.errorMessage(), expected);
}

// A blank message is neither an error nor a sign of life: it makes no notice and leaves the
// attempt in connecting. The no-break space and the byte order mark count as blank too.
void DashboardControllerTest::whiteSpaceMessageIsIgnored()
{
    Rig rig;
    rig.controller.connect();
    rig.changes();
    emit rig.channels.last()->textMessageReceived(QStringLiteral(" \t\r\n\u00a0\ufeff"));
    emit rig.channels.last()->binaryMessageReceived(QByteArray("   "));
    QCOMPARE(rig.changes(), 0);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
}

// Notices about bad data are spaced out so that a device sending nothing but garbage does not
// flood the user. The times below are counted from the first notice.
void DashboardControllerTest::malformedMessagesAreSpacedAndKeepStatus()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    // Valid JSON, but an array; the notice has to say why the data was discarded.
    emit channel->textMessageReceived(QStringLiteral("[1, 2]"));
    QCOMPARE(rig.changes(), 1);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    const QString first = rig.controller.errorMessage().value_or(QString());
    QVERIFY2(first.startsWith(QStringLiteral("Discarded data: ")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("JSON must be an object.")), qPrintable(first));

    // One second later: suppressed, and the quiet period is not extended by it.
    rig.clock->advance(1s);
    emit channel->textMessageReceived(QStringLiteral("{\"p\": [1,"));
    QCOMPARE(rig.changes(), 0);
    QCOMPARE(rig.controller.errorMessage(), first);

    // 2.5 s after the first notice: shown again, with the new description.
    rig.clock->advance(1500ms);
    emit channel->binaryMessageReceived(QByteArray("{\"p\": \xff}"));
    QCOMPARE(rig.changes(), 1);
    QVERIFY(rig.controller.errorMessage() != first);
    QVERIFY(rig.controller.errorMessage()->startsWith(QStringLiteral("Discarded data: ")));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);

    // A notice never changes the status, whatever it was.
    rig.controller.setAutoReconnect(false);
    emit channel->done();
    // Longer than the quiet period, so the notice is really due and the status is checked against
    // one that is shown, not suppressed.
    rig.clock->advance(3s);
    emit channel->textMessageReceived(QStringLiteral("\"text\""));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
}

// Any frame that decodes proves that the device is there, even when ready has not been signalled.
// A message that cannot be decoded proves nothing and leaves the status at connecting.
void DashboardControllerTest::goodFrameClearsNoticeAndSignsLife()
{
    Rig rig;
    rig.controller.connect();
    FakeChannel *channel = rig.channels.last();
    emit channel->textMessageReceived(QStringLiteral("nonsense"));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    rig.changes();

    // A metadata-only frame before the handshake completed is a sign of life as well.
    emit channel->textMessageReceived(QStringLiteral("{}"));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    // The new status and the cleared text share one notification.
    QCOMPARE(rig.changes(), 1);
    // Connected already and no text to clear, so the same frame again is silent.
    emit channel->textMessageReceived(QStringLiteral("{}"));
    QCOMPARE(rig.changes(), 0);
}

// Mock flag and mode mirror the latest good frame: a value missing from it is reset, not kept. A
// notification goes out only when something differs from before.
void DashboardControllerTest::metadataFollowsEveryFrame()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->textMessageReceived(
        QStringLiteral(R"({"status": {"mock": true, "mode": "hotspot"}, "mode": "left"})"));
    QCOMPARE(rig.controller.isRemoteMock(), true);
    // Both places carry a mode here, and the one inside the status object wins.
    QCOMPARE(rig.controller.remoteMode(), QStringLiteral("hotspot"));
    QCOMPARE(rig.changes(), 1);

    // Same metadata, telemetry: no metadata notification, the reading is made (the one
    // notification says that the data on show is now current).
    QJsonObject frame = telemetryFrame(100);
    frame.insert(QStringLiteral("status"),
                 QJsonObject{{QStringLiteral("mock"), true}, {QStringLiteral("mode"), "hotspot"}});
    emit channel->textMessageReceived(frameText(frame));
    QCOMPARE(rig.changes(), 1);
    QVERIFY(rig.controller.hasCurrentData());
    // The data is already current and the metadata is the same, so nothing is left to notify.
    emit channel->textMessageReceived(frameText(frame));
    QCOMPARE(rig.changes(), 0);
    rig.deliver();
    // Two telemetry frames went in, but the clock has not moved, so the second is still held by
    // the throttle.
    QCOMPARE(rig.published.count(), 1);

    // "mock" as a string is not mock; the top-level mode is ignored under a status object.
    emit channel->textMessageReceived(
        QStringLiteral(R"({"status": {"mock": "true"}, "mode": "left"})"));
    QCOMPARE(rig.controller.isRemoteMock(), false);
    QCOMPARE(rig.controller.remoteMode(), std::nullopt);
    QCOMPARE(rig.changes(), 1);

    // A status that is not an object does not count as one, so the top-level mode is used again.
    emit channel->textMessageReceived(QStringLiteral(R"({"status": "x", "mode": "left"})"));
    QCOMPARE(rig.controller.remoteMode(), QStringLiteral("left"));

    // A malformed message never touches metadata already taken.
    emit channel->textMessageReceived(QStringLiteral(R"({"status": {"mock": true}, )"));
    QCOMPARE(rig.controller.remoteMode(), QStringLiteral("left"));
    QCOMPARE(rig.controller.isRemoteMock(), false);
    rig.changes();

    // An empty object is a good frame that states nothing, so the mode falls back to none.
    emit channel->textMessageReceived(QStringLiteral("{}"));
    QCOMPARE(rig.controller.remoteMode(), std::nullopt);
    QCOMPARE(rig.changes(), 2); // metadata reset, then the notice cleared by the sign of life
}

// A binary message takes the same way as text once its bytes are decoded as UTF-8.
void DashboardControllerTest::binaryFramesAreDecoded()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->binaryMessageReceived(frameText(telemetryFrame(4000, 37.9)).toUtf8());
    rig.deliver();
    QCOMPARE(rig.published.count(), 1);
    const MatReading reading = rig.publishedAt(0);
    QCOMPARE(reading.maxPressure(), 4000);
    QCOMPARE(reading.temperatures().at(5), 37.9);
    QCOMPARE(reading.isSimulated(), false);
    // Equality is exact because the manual clock has not moved since the frame came in.
    QCOMPARE(reading.timestamp(), rig.clock->wallNow());
}

// Publications keep at least 120 ms apart. A reading that comes too early waits, and a newer one
// takes its place. Times below are counted from the first publication.
void DashboardControllerTest::throttleNewestWins()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->textMessageReceived(frameText(telemetryFrame(1)));
    QCOMPARE(rig.published.count(), 0); // delivered from the event loop, never inside the step
    rig.deliver();
    QCOMPARE(rig.published.count(), 1);

    // 50 ms later: held back until 120 ms after the first publication.
    rig.clock->advance(50ms);
    emit channel->textMessageReceived(frameText(telemetryFrame(2)));
    // 50 + 69 = 119 ms, one short of the limit.
    rig.clock->advance(69ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 1);
    // Reaches 120 ms. The held reading goes out from the throttle's timer, without another message
    // to push it.
    rig.clock->advance(1ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 2);
    QCOMPARE(rig.publishedAt(1).maxPressure(), 2);

    // Ten readings within 100 ms: only the tenth goes out, 120 ms after the previous one.
    for (int i = 0; i < 10; ++i) {
        // The loop runs from 120 ms to 220 ms, still inside the spacing after the second
        // publication. Each reading replaces the one before.
        rig.clock->advance(10ms);
        emit channel->textMessageReceived(frameText(telemetryFrame(3000 + i)));
    }
    rig.deliver();
    QCOMPARE(rig.published.count(), 2);
    // 240 ms, which is 120 + 120. The reading with 3000 + 9 is the one left.
    rig.clock->advance(20ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 3);
    QCOMPARE(rig.publishedAt(2).maxPressure(), 3009);
    // Nothing is pending any more, so the throttle stays quiet and does not repeat the last
    // reading.
    rig.clock->advance(1s);
    rig.deliver();
    QCOMPARE(rig.published.count(), 3);
}

// Listeners that redraw on a reading may ask for the history at once, so the reading has to be in
// it by then. Four readings at 0, 950, 1000 and 1010 ms show which are published and which are
// recorded.
void DashboardControllerTest::historyIsWrittenBeforeTheStreamEvent()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    QList<std::optional<Timestamp>> recordedAtDelivery;
    QObject::connect(&rig.controller, &DashboardController::readingPublished, &rig.controller, [&] {
        // Runs during the delivery and notes what the history already holds at that moment.
        recordedAtDelivery.append(rig.controller.historyService().lastRecordedAt());
    });
    const auto send = [&](int cell) {
        emit channel->textMessageReceived(frameText(telemetryFrame(cell)));
        rig.deliver();
    };
    send(500); // A: published and recorded
    const Timestamp a = rig.clock->wallNow();
    rig.clock->advance(950ms);
    // 950 ms after A is enough for the throttle, but not for the history's one-second spacing.
    send(600); // B: published; the history keeps one reading per second
    rig.clock->advance(50ms);
    // At 1000 ms, only 50 ms after B, so it has to wait until 1070 ms. D replaces it before then.
    send(700); // C: superseded, neither published nor recorded
    rig.clock->advance(10ms);
    send(800); // D: published 120 ms after B, recorded
    // Taken when D arrives, at 1010 ms. The history keeps this stamp and not the time of
    // publication 60 ms later.
    const Timestamp d = rig.clock->wallNow();
    rig.clock->advance(60ms);
    rig.deliver();

    QCOMPARE(rig.published.count(), 3);
    QCOMPARE(rig.publishedAt(2).maxPressure(), 800);
    // The second entry is still A, as B was not recorded. The third is already D, which shows that
    // the history was written first.
    QCOMPARE(recordedAtDelivery, (QList<std::optional<Timestamp>>{a, a, d}));
    QCOMPARE(rig.controller.historyService().pressureHistory().size(), 2);
}

// The streak counts readings as they arrive. The clock stands still here, so the throttle holds
// back all but the first, yet each one counts.
void DashboardControllerTest::streakCountsEveryReadingAndCaps()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    const QString high = frameText(telemetryFrame(3501));
    for (int i = 0; i < 10; ++i)
        emit channel->textMessageReceived(high);
    QCOMPARE(rig.controller.highPressureStreak(), 10); // published or not
    // 10 + 989 = 999, the highest value the streak takes; the two after it change nothing.
    for (int i = 0; i < 989; ++i)
        emit channel->textMessageReceived(high);
    QCOMPARE(rig.controller.highPressureStreak(), 999);
    emit channel->textMessageReceived(high);
    emit channel->textMessageReceived(high);
    QCOMPARE(rig.controller.highPressureStreak(), 999);
    // 3500 is not high, 3501 is: the limit itself does not count, and one reading at or below it
    // resets the streak.
    emit channel->textMessageReceived(frameText(telemetryFrame(3500)));
    QCOMPARE(rig.controller.highPressureStreak(), 0);
}

// After dispose the controller takes no event and no call, but what was already on its way to the
// listeners is still delivered, followed by one signal for the end.
void DashboardControllerTest::disposeSilencesEverything()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    QSignalSpy closed(&rig.controller, &DashboardController::readingsClosed);
    // Records both signals in one list, since two separate spies could not show which came first.
    QList<QString> order;
    QObject::connect(&rig.controller, &DashboardController::readingPublished, &rig.controller,
                     [&] { order.append(QStringLiteral("reading")); });
    QObject::connect(&rig.controller, &DashboardController::readingsClosed, &rig.controller,
                     [&] { order.append(QStringLiteral("closed")); });

    emit channel->textMessageReceived(frameText(telemetryFrame(1))); // published
    emit channel->textMessageReceived(frameText(telemetryFrame(2))); // pending
    rig.changes();
    rig.controller.dispose();
    QVERIFY(rig.controller.isDisposed());
    QVERIFY(rig.channels.record(0).closed);
    // The second reading was waiting for the throttle; its timer is gone, and the reading is
    // dropped with it.
    QCOMPARE(rig.clock->activeTimerCount(), 0);

    // Late events of every kind change nothing and notify nobody.
    emit channel->ready();
    emit channel->done();
    emit channel->failed(QStringLiteral("late"));
    emit channel->textMessageReceived(frameText(telemetryFrame(3)));
    rig.clock->advance(10s);
    // User operations after dispose must be harmless as well: no new channel, no simulation, no
    // notification.
    rig.controller.connect();
    rig.controller.toggleSimulation();
    rig.controller.setPostureMode(PatientPostureMode::seated);
    rig.controller.dispose();
    QCOMPARE(rig.changes(), 0);
    QCOMPARE(rig.channels.count(), 1);
    QCOMPARE(rig.controller.isSimulating(), false);
    QCOMPARE(rig.clock->activeTimerCount(), 0);

    // What was published before still arrives, then the end of the stream, then nothing.
    rig.deliver();
    QCOMPARE(order, (QList<QString>{QStringLiteral("reading"), QStringLiteral("closed")}));
    QCOMPARE(rig.publishedAt(0).maxPressure(), 1);
    // dispose() was called twice, but the stream ends once.
    QCOMPARE(closed.count(), 1);
}

// Starting the simulation gives up the device: the channel is closed, the text is cleared and the
// attempt is outdated. Simulated readings then take the same way through the throttle as real
// ones.
void DashboardControllerTest::simulationTicksAndReleasesTheSocket()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    emit channel->textMessageReceived(
        QStringLiteral(R"({"status": {"mock": true, "mode": "left"}})"));
    QCOMPARE(rig.controller.isRemoteMock(), true);
    // Leaves a notice on show, so that the test can see the simulation clear it.
    emit channel->textMessageReceived(QStringLiteral("[]"));
    rig.changes();
    const int generation = rig.controller.connectionGeneration();

    rig.controller.toggleSimulation();
    QCOMPARE(rig.changes(), 1);
    QVERIFY(rig.controller.isSimulating());
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    // The new generation is what makes the late events of the old link fall through below.
    QCOMPARE(rig.controller.connectionGeneration(), generation + 1);
    QVERIFY(rig.channels.record(0).closed);
    QCOMPARE(rig.controller.isRemoteMock(), true); // untouched by the simulation
    QCOMPARE(rig.controller.remoteMode(), QStringLiteral("left"));
    rig.deliver();
    QCOMPARE(rig.published.count(), 1); // one reading at once
    QVERIFY(rig.publishedAt(0).isSimulated());
    // Stamped by the controller's own clock, like device readings, so the history's one-second
    // spacing follows the same time source.
    QCOMPARE(rig.publishedAt(0).timestamp(), rig.clock->wallNow());

    // The old link's late events change nothing.
    emit channel->ready();
    emit channel->textMessageReceived(frameText(telemetryFrame(5)));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
    QCOMPARE(rig.changes(), 0);

    // A tick comes every 650 ms, so at 649 ms there is still just the reading made at the start.
    rig.clock->advance(649ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 1);
    rig.clock->advance(1ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 2);
    // Two more ticks, 2 x 650 ms. They lie further apart than the throttle's 120 ms, so both are
    // published, and one deliver() hands over both.
    rig.clock->advance(1300ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(rig.publishedAt(i).isSimulated());

    // Commands need the device.
    rig.controller.setMockScenario(QStringLiteral("hotspot"));
    QCOMPARE(rig.controller.errorMessage(), noSocketText);
    // The refusal comes from the controller itself; the closed channel never sees the command.
    QVERIFY(rig.channels.record(0).sent.isEmpty());
}

// Stopping leaves the controller disconnected and idle: no channel, no timer. Later steps toggle
// several times within one instant to leave a reading in the throttle.
void DashboardControllerTest::stoppingSimulationDoesNotReconnect()
{
    Rig rig;
    // With automatic reconnection switched off, the user decides when to reconnect.
    rig.controller.setAutoReconnect(false);
    rig.controller.toggleSimulation();
    QCOMPARE(rig.channels.count(), 0);
    rig.changes();
    rig.controller.toggleSimulation();
    QCOMPARE(rig.changes(), 1);
    QVERIFY(!rig.controller.isSimulating());
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
    QCOMPARE(rig.clock->activeTimerCount(), 0);
    rig.clock->advance(10s);
    rig.deliver();
    // The one reading made when the simulation started; 10 s without ticks added none.
    QCOMPARE(rig.published.count(), 1);
    QCOMPARE(rig.channels.count(), 0);

    // A simulated reading still pending in the throttle is published all the same.
    rig.controller.toggleSimulation();
    rig.controller.toggleSimulation();
    rig.controller.toggleSimulation();
    rig.deliver();
    QCOMPARE(rig.published.count(), 2);
    // Off again, with that reading still waiting. It goes out after 120 ms although the simulation
    // has ended.
    rig.controller.toggleSimulation();
    rig.clock->advance(120ms);
    rig.deliver();
    QCOMPARE(rig.published.count(), 3);

    // Reconnecting ends the simulation.
    rig.controller.toggleSimulation();
    rig.controller.connect();
    QVERIFY(!rig.controller.isSimulating());
    QCOMPARE(rig.clock->activeTimerCount(), 2); // ready time-out and the pending publication
}

// Follows the text a command leaves behind: none to send through sets one, a success clears it,
// and a success with nothing to clear stays silent unless it is a snapshot.
void DashboardControllerTest::commands()
{
    Rig rig;
    rig.controller.requestSnapshot(); // before any connection
    QCOMPARE(rig.controller.errorMessage(), noSocketText);
    QCOMPARE(rig.changes(), 1);

    FakeChannel *channel = rig.connected();
    // Puts a notice on show for the next command to clear.
    emit channel->textMessageReceived(QStringLiteral("[]"));
    rig.changes();
    rig.controller.setMockScenario(QStringLiteral("hotspot"));
    QCOMPARE(rig.controller.errorMessage(), std::nullopt); // a success clears a text
    QCOMPARE(rig.changes(), 1);
    rig.controller.setMockScenario(QStringLiteral("left"));
    QCOMPARE(rig.changes(), 0); // and with no text it notifies nobody
    rig.controller.requestSnapshot();
    QCOMPARE(rig.changes(), 1); // a snapshot shows that it is awaited
    // The scenario is sent behind "mode:", and the order of the calls is kept.
    QCOMPARE(rig.channels.record(0).sent,
             (QStringList{QStringLiteral("mode:hotspot"), QStringLiteral("mode:left"),
                          QStringLiteral("snapshot")}));
}

// A refusal by the channel differs from having no channel: the text carries the channel's reason,
// and the attempt goes on.
void DashboardControllerTest::commandRefusedByTheClient()
{
    Rig rig;
    rig.controller.connect(); // still in the handshake
    rig.changes();
    // Scripted before the command, as the channel consults it when something is sent.
    rig.channels.record(0).sendFailure = QStringLiteral("The WebSocket is still connecting.");
    rig.controller.requestSnapshot();
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("Could not send command: The WebSocket is still connecting."));
    QCOMPARE(rig.changes(), 1);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
}

// Each row gives the URL in use, the text typed, the expected result and the URL in use
// afterwards. For invalid input the last equals the first.
void DashboardControllerTest::applySocketUrl_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<ApplyUrlResult>("result");
    QTest::addColumn<QString>("url");
    const QString other = QStringLiteral("ws://127.0.0.1:8081");
    QTest::newRow("blank restores the default")
        << other << QStringLiteral(" \t ") << ApplyUrlResult::applied << fakeDefaultUrl;
    // Blank input stands for the default. That is the current URL here, so nothing is new and the
    // link is just opened again.
    QTest::newRow("blank with the default current")
        << fakeDefaultUrl << QString() << ApplyUrlResult::reconnected << fakeDefaultUrl;
    QTest::newRow("address and port")
        << fakeDefaultUrl << QStringLiteral("127.0.0.1:8081") << ApplyUrlResult::applied << other;
    QTest::newRow("wss kept") << fakeDefaultUrl << QStringLiteral("wss://localhost:8443/x")
                              << ApplyUrlResult::applied
                              << QStringLiteral("wss://localhost:8443/x");
    QTest::newRow("upper-case prefix is not a prefix")
        << fakeDefaultUrl << QStringLiteral("WS://localhost:81") << ApplyUrlResult::applied
        << QStringLiteral("ws://WS://localhost:81");
    QTest::newRow("current url among blanks")
        << other << QStringLiteral("\u00a0 ws://127.0.0.1:8081\n") << ApplyUrlResult::reconnected
        << other;
    QTest::newRow("prefix alone") << other << QStringLiteral("ws://") << ApplyUrlResult::invalid
                                  << other;
    QTest::newRow("no host") << other << QStringLiteral("ws://:81") << ApplyUrlResult::invalid
                             << other;
    QTest::newRow("port out of range")
        << other << QStringLiteral("127.0.0.1:70000") << ApplyUrlResult::invalid << other;
    QTest::newRow("space inside") << other << QStringLiteral("ws://127.0 .0.1")
                                  << ApplyUrlResult::invalid << other;
}

void DashboardControllerTest::applySocketUrl()
{
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(ApplyUrlResult, result);
    QFETCH(QString, url);
    Rig rig;
    // Skipped when the URL is already in use, as applying it would only open an extra channel.
    if (current != rig.controller.socketUrl())
        rig.controller.applySocketUrl(current);
    // A running simulation makes the outcome visible: accepted input ends it, invalid input leaves
    // it running.
    rig.controller.toggleSimulation();
    const int channelsBefore = rig.channels.count();
    rig.changes();

    QCOMPARE(rig.controller.applySocketUrl(typed), result);
    QCOMPARE(rig.controller.socketUrl(), url);
    switch (result) {
    case ApplyUrlResult::applied:
        QCOMPARE(rig.changes(), 2); // the new URL, then the new attempt
        break;
    case ApplyUrlResult::reconnected:
        // The URL stays the same, so the new attempt is the one thing to notify.
        QCOMPARE(rig.changes(), 1);
        break;
    case ApplyUrlResult::invalid:
        QCOMPARE(rig.changes(), 1);
        QCOMPARE(rig.controller.errorMessage(), invalidUrlText);
        QVERIFY(rig.controller.isSimulating()); // untouched
        QCOMPARE(rig.channels.count(), channelsBefore);
        // The checks after the switch describe a new attempt, which invalid input does not start.
        return;
    }
    QVERIFY(!rig.controller.isSimulating());
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    QCOMPARE(rig.channels.count(), channelsBefore + 1);
    QCOMPARE(rig.channels.last()->record().url, QUrl(url));
}

// A typing mistake must not cost the user a working link: the text appears, but status, generation
// and channel stay.
void DashboardControllerTest::invalidUrlLeavesConnectionAlone()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    const int generation = rig.controller.connectionGeneration();
    QCOMPARE(rig.controller.applySocketUrl(QStringLiteral("wss://")), ApplyUrlResult::invalid);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    QCOMPARE(rig.controller.connectionGeneration(), generation);
    QVERIFY(!rig.channels.record(0).closed);
    // The link still works and its next frame clears the text.
    emit channel->textMessageReceived(QStringLiteral("{}"));
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
}

// Setting a value that is already in place is silent. setLocale() is the exception and notifies
// each time.
void DashboardControllerTest::settingsNotifyOnlyOnChange()
{
    Rig rig;
    // Both values are the ones a new controller starts with.
    rig.controller.setPostureMode(PatientPostureMode::supine);
    rig.controller.setHistoryWindow(HistoryWindow::fiveMinutes);
    QCOMPARE(rig.changes(), 0);
    rig.controller.setPostureMode(PatientPostureMode::seated);
    rig.controller.setHistoryWindow(HistoryWindow::fifteenMinutes);
    QCOMPARE(rig.changes(), 2);
    QCOMPARE(rig.controller.postureMode(), PatientPostureMode::seated);
    QCOMPARE(rig.controller.historyWindow(), HistoryWindow::fifteenMinutes);

    // Without a channel this leaves an error text, which the change of locale has to clear since
    // it was made in the earlier language.
    rig.controller.requestSnapshot();
    rig.changes();
    rig.controller.setLocale(QLocale(QLocale::English));
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    QCOMPARE(rig.changes(), 1);
    rig.controller.setLocale(QLocale(QLocale::English));
    QCOMPARE(rig.changes(), 1); // even when nothing changed

    // Texts made afterwards are in the new language.
    rig.controller.setLocale(QLocale(QLocale::French));
    // The same failure again, now worded in French: the text is chosen when the failure happens.
    rig.controller.requestSnapshot();
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("Aucun WebSocket actif pour envoyer des commandes."));
}

// The summary follows the window the user has selected, and the data is arranged so that the
// windows give different answers.
void DashboardControllerTest::historySummaryUsesTheSelectedWindow()
{
    Rig rig;
    FakeChannel *channel = rig.connected();
    // 200 s of high values, then 200 s of low ones. Five minutes cover roughly the last 100 high
    // and all 200 low readings; ten minutes cover all 400.
    for (int second = 0; second < 400; ++second) {
        emit channel->textMessageReceived(frameText(telemetryFrame(second < 200 ? 3000 : 100)));
        // One second per reading satisfies both the throttle and the history's spacing, so no
        // reading is dropped.
        rig.clock->advance(1s);
    }
    const SensorHistoryService &history = rig.controller.historyService();
    QCOMPARE(rig.controller.historySummary(), history.summarize(HistoryWindow::fiveMinutes));
    rig.controller.setHistoryWindow(HistoryWindow::tenMinutes);
    QCOMPARE(rig.controller.historySummary(), history.summarize(HistoryWindow::tenMinutes));
    // Guards the test itself: with equal summaries the comparisons above would pass even if the
    // selected window were ignored.
    QVERIFY(!(history.summarize(HistoryWindow::fiveMinutes)
              == history.summarize(HistoryWindow::tenMinutes)));
}

// A main without a GUI is enough, as the controller is tested here without any view.
QTEST_GUILESS_MAIN(DashboardControllerTest)
#include "dashboard_controller_test.moc"
