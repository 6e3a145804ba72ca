// The bedside's ward publisher on the manual clock, with a transport that records what it is
// handed: what each message says, when the state goes out, and the events' sequence numbers.

#include "controller_test_support.h"
#include "services/recording/care_event_record.h"
#include "services/ward/ward_messages.h"
#include "services/ward/ward_reports.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/ward_link.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;

namespace {

// Sends nothing: it keeps what the link hands over and lets a test play the other side, through
// connectNow() and by emitting messageReceived. Messages are accepted whether or not it is
// connected, so a test also sees what is published before a connection.
class FakeWardTransport final : public WardTransport
{
public:
    void start() override { started = true; }
    void publish(WardMessage message) override { messages.append(std::move(message)); }
    void subscribe(const QByteArray &filter, int) override { subscriptions.append(filter); }
    // The last word is kept apart from the messages, so a test can tell what was published
    // normally from what was left for the moment of stopping.
    void stop(std::optional<WardMessage> last) override
    {
        stopped = true;
        lastWord = std::move(last);
    }
    bool isConnected() const override { return connectedNow; }
    WardFault fault() const override { return WardFault::none; }
    quint64 droppedMaps() const override { return 0; }
    quint64 droppedEvents() const override { return 0; }

    void connectNow()
    {
        // Set before the signal, because a slot called directly by it may ask isConnected() at
        // once.
        connectedNow = true;
        emit connected();
    }
    // Returns the messages of one kind in the order they were published and removes them, leaving
    // other kinds in place. A second call therefore counts only what has come since.
    QList<WardMessage> take(WardMessage::Kind kind)
    {
        QList<WardMessage> found;
        for (const WardMessage &message : std::as_const(messages))
            if (message.kind == kind)
                found.append(message);
        messages.removeIf([kind](const WardMessage &m) { return m.kind == kind; });
        return found;
    }

    QList<WardMessage> messages;
    QList<QByteArray> subscriptions;
    bool started = false;
    bool stopped = false;
    bool connectedNow = false;
    std::optional<WardMessage> lastWord;
};

// A payload that is not a JSON object gives an empty one, so the checks on its values fail and
// nothing crashes.
QJsonObject json(const WardMessage &message)
{
    return QJsonDocument::fromJson(message.payload).object();
}

// The two ids become parts of every topic checked below. The label is free text and travels inside
// the state instead.
WardConfig wardConfig()
{
    WardConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.wardId = QStringLiteral("ward1");
    config.bedId = QStringLiteral("bed1");
    config.bedLabel = QStringLiteral("Room 4, window");
    return config;
}

// A whole bedside without network or real time: controller, care countdown and ward link share one
// manual clock. Tests feed frames in through deviceConnected() and frame() and read the result
// from the transport.
struct Rig
{
    explicit Rig(const QString &sequenceFile = {})
        : clock(std::make_shared<ManualClock>())
        , controller(QLocale(QLocale::English),
                     fakeControllerSeams(channels, clock, 7, loopbackUrl(closedLoopbackPort())))
        , care(clock, RepositionSettings{}, PatientPostureMode::supine)
        , link(wardConfig(), controller, care, transport, clock, sequenceFile)
    {
        // Passes published readings on to the care controller. Data is declared available before
        // the reading is added, so the reading is never judged while the mat still counts as
        // silent.
        QObject::connect(&controller, &DashboardController::readingPublished, &care,
                         [this](const MatReading &reading) {
                             care.setDataAvailability(true, reading.timestamp());
                             care.addReading(reading);
                         });
    }
    // The controller is shut down while the other members still exist, since members are destroyed
    // only after this body has run.
    ~Rig() { controller.dispose(); }

    // Connects and reports the newest channel as ready. The channel is only borrowed, and frame()
    // needs it to send through.
    FakeChannel *deviceConnected()
    {
        controller.connect();
        FakeChannel *channel = channels.last();
        emit channel->ready();
        return channel;
    }
    // One frame in, through the throttle and the queued stream.
    void frame(FakeChannel *channel, int cellValue, milliseconds after = milliseconds(200))
    {
        // The frame comes first and time moves afterwards, so that the throttle's timer can fall
        // due and release the reading. The posted events are delivered last, because only then has
        // the reading been queued.
        emit channel->textMessageReceived(frameText(telemetryFrame(cellValue)));
        clock->advance(after);
        // The stream is queued to each listener (the link and the care rig here).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // The order matters. The controller is built from the clock and the channels, and the link
    // from the controller, the care controller and the transport, so each must be declared after
    // what it uses. Destruction runs the other way, the link first.
    std::shared_ptr<ManualClock> clock;
    FakeChannels channels;
    DashboardController controller;
    CareController care;
    FakeWardTransport transport;
    WardLink link;
};

} // namespace

class WardLinkTest final : public QObject
{
    Q_OBJECT

private slots:
    void connectingPublishesPresenceThenTheWholeState()
    {
        Rig rig;
        rig.link.start();
        QVERIFY(rig.transport.started);
        // Whatever start() may have published is dropped, so the two messages counted below come
        // from the connection alone.
        rig.transport.messages.clear();
        rig.transport.connectNow();
        QCOMPARE(rig.transport.messages.size(), 2);
        const WardMessage presence = rig.transport.messages.at(0);
        QCOMPARE(presence.topic, QByteArray("varnelo/v1/ward1/bed1/presence"));
        QCOMPARE(presence.payload, QByteArray("online"));
        // Presence and state are both retained, so a station that subscribes later gets them at
        // once and need not wait for the next change.
        QVERIFY(presence.retain);
        QCOMPARE(presence.qos, 1);

        const WardMessage state = rig.transport.messages.at(1);
        QCOMPARE(state.topic, QByteArray("varnelo/v1/ward1/bed1/state"));
        QVERIFY(state.retain);
        QCOMPARE(state.qos, 1);
        const QJsonObject object = json(state);
        // The manual clock has not moved since the state was published, so the times can be
        // compared exactly.
        const Timestamp now = rig.clock->wallNow();
        QCOMPARE(object.value(QStringLiteral("schema")).toInt(), 1);
        QCOMPARE(object.value(QStringLiteral("bed")).toString(), QStringLiteral("bed1"));
        QCOMPARE(object.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Room 4, window"));
        QCOMPARE(object.value(QStringLiteral("time")).toString(), wardTime(now));
        QCOMPARE(object.value(QStringLiteral("link")).toString(),
                 wardLinkName(rig.controller.connectionStatus()));
        // The default is the opposite of what is expected, so a missing key fails here and does
        // not pass as false. The other flags are read in the same way.
        QCOMPARE(object.value(QStringLiteral("dataCurrent")).toBool(true), false);
        // True only for a key that is present with the value null. A key left out would be
        // undefined and fail, so this also shows that the field is always sent.
        QVERIFY(object.value(QStringLiteral("lastReading")).isNull());
        QCOMPARE(object.value(QStringLiteral("posture")).toString(), QStringLiteral("supine"));
        QVERIFY(object.value(QStringLiteral("risk")).isNull());
        QVERIFY(object.value(QStringLiteral("action")).isNull());
        QCOMPARE(object.value(QStringLiteral("simulated")).toBool(true), false);
        QCOMPARE(object.value(QStringLiteral("replaying")).toBool(true), false);
        const QJsonObject care = object.value(QStringLiteral("care")).toObject();
        QCOMPARE(care.value(QStringLiteral("state")).toString(), QStringLiteral("on_schedule"));
        QCOMPARE(care.value(QStringLiteral("verified")).toBool(true), false);
        QCOMPARE(care.value(QStringLiteral("intervalMinutes")).toInt(), 120);
        // The due time is cut to whole seconds, so the small differences between two calculations
        // of it do not look like a change of state.
        QCOMPARE(care.value(QStringLiteral("dueAt")).toString(),
                 wardTime(floor<seconds>(now + rig.care.status().remaining)));
        QVERIFY(care.value(QStringLiteral("lastTurn")).isNull());
        // Without an alert the object is still there, with a null level, so a reader finds the
        // same shape either way.
        const QJsonObject alert = care.value(QStringLiteral("alert")).toObject();
        QVERIFY(alert.value(QStringLiteral("level")).isNull());
        QCOMPARE(alert.value(QStringLiteral("acknowledged")).toBool(true), false);
    }

    void timeCarriesItsOffsetFromUtc()
    {
        // The extra 250 milliseconds show that fractions of a second are written out, and with
        // three digits.
        const QString text = wardTime(ManualClock::wallOrigin() + milliseconds(250));
        QVERIFY2(QRegularExpression(
                     QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.250[+-]\d\d:\d\d$)"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // Reading the text back gives the same instant, so the offset fits the local time in front
        // of it whatever zone the machine is set to.
        QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch(),
                 duration_cast<milliseconds>(ManualClock::wallOrigin().time_since_epoch()).count()
                     + 250);
    }

    void readingsBringTheMapOnceASecondAndTheRisk()
    {
        Rig rig;
        rig.link.start();
        rig.transport.connectNow();
        FakeChannel *channel = rig.deviceConnected();
        rig.transport.messages.clear();
        // Five readings in one second: one map.
        for (int i = 0; i < 5; ++i)
            rig.frame(channel, 3600, milliseconds(199));
        // The five frames take 5 × 199 = 995 milliseconds, just under the second, so the later
        // readings must not bring maps of their own.
        QList<WardMessage> maps = rig.transport.take(WardMessage::Kind::map);
        QCOMPARE(maps.size(), 1);
        // Sent at most once and not retained: a lost map is soon replaced by the next, and an old
        // one would mislead a station that has just joined.
        QCOMPARE(maps.at(0).qos, 0);
        QVERIFY(!maps.at(0).retain);
        QCOMPARE(maps.at(0).topic, QByteArray("varnelo/v1/ward1/bed1/map"));
        const QJsonObject map = json(maps.at(0));
        QCOMPARE(map.value(QStringLiteral("pressures")).toArray().size(), 64);
        // The cell value goes out as it came in from the frame, without scaling.
        QCOMPARE(map.value(QStringLiteral("pressures")).toArray().at(0).toInt(), 3600);
        QCOMPARE(map.value(QStringLiteral("temperatures")).toArray().size(), 6);
        QCOMPARE(map.value(QStringLiteral("ntcValid")).toArray().size(), 6);
        QVERIFY(!map.value(QStringLiteral("time")).toString().isEmpty());
        // Brings the time since the first frame to 1295 milliseconds, so the second is over and
        // the next map is due.
        rig.frame(channel, 3600, milliseconds(300));
        QCOMPARE(rig.transport.take(WardMessage::Kind::map).size(), 1);

        // The state says the data is current, with the advice for a sustained high load.
        const QList<WardMessage> states = rig.transport.take(WardMessage::Kind::state);
        QVERIFY(!states.isEmpty());
        // Only the newest state is looked at, since earlier ones may still describe the bed before
        // its data arrived.
        const QJsonObject state = json(states.last());
        QCOMPARE(state.value(QStringLiteral("link")).toString(), QStringLiteral("connected"));
        QCOMPARE(state.value(QStringLiteral("dataCurrent")).toBool(), true);
        // The reading time alone is no change (it moves with every reading): the time of a
        // reading of this run, refreshed by the periodic state.
        const QDateTime lastReading = QDateTime::fromString(
            state.value(QStringLiteral("lastReading")).toString(), Qt::ISODateWithMs);
        QVERIFY(lastReading.isValid());
        // At or before the controller's latest reading, not equal to it, because the state is not
        // sent again for each reading.
        QVERIFY(lastReading.toMSecsSinceEpoch()
                <= duration_cast<milliseconds>(rig.controller.lastReadingTime()->time_since_epoch())
                       .count());
        QCOMPARE(state.value(QStringLiteral("risk")).toString(), QStringLiteral("high"));
        QCOMPARE(state.value(QStringLiteral("action")).toString(),
                 QStringLiteral("rec_prolonged_title"));
        // False in the state of a bed that has sent no data, and true once readings arrive.
        QCOMPARE(state.value(QStringLiteral("care")).toObject().value(QStringLiteral("verified")),
                 QJsonValue(true));
    }

    void anUnchangedStateGoesOutEveryTenSecondsOnly()
    {
        Rig rig;
        rig.link.start();
        rig.transport.connectNow();
        rig.transport.messages.clear();
        // One second short of the period nothing may go out, and the second that completes it
        // brings exactly one state.
        rig.clock->advance(WardLink::statePeriod - seconds(1));
        QCOMPARE(rig.transport.take(WardMessage::Kind::state).size(), 0);
        rig.clock->advance(seconds(1));
        QCOMPARE(rig.transport.take(WardMessage::Kind::state).size(), 1);
        // A single jump over three periods still gives three states, so the clock runs each timer
        // that falls due on the way.
        rig.clock->advance(WardLink::statePeriod * 3);
        QCOMPARE(rig.transport.take(WardMessage::Kind::state).size(), 3);
    }

    void aCareChangeGoesOutAtOnce()
    {
        Rig rig;
        rig.link.start();
        rig.transport.connectNow();
        // Moves away from the state sent on connecting, yet stays well before the next periodic
        // one, so the state found below is due to the logged turn.
        rig.clock->advance(seconds(3));
        rig.transport.messages.clear();
        // Taken before the clock moves on, as the state must give the time of the turn and not the
        // time it was sent.
        const Timestamp loggedAt = rig.clock->wallNow();
        rig.care.logRepositioning();
        rig.clock->advance(WardLink::checkPeriod);
        const QList<WardMessage> states = rig.transport.take(WardMessage::Kind::state);
        QCOMPARE(states.size(), 1);
        const QJsonObject care = json(states.at(0)).value(QStringLiteral("care")).toObject();
        const QJsonObject turn = care.value(QStringLiteral("lastTurn")).toObject();
        QCOMPARE(turn.value(QStringLiteral("at")).toString(), wardTime(loggedAt));
        QCOMPARE(turn.value(QStringLiteral("how")).toString(), QStringLiteral("logged"));
        // Not yet confirmed nor refuted by the mat.
        QVERIFY(turn.value(QStringLiteral("confirmed")).isNull());
        // Logging a turn starts the full interval of 120 minutes again, counted from the turn
        // itself.
        QCOMPARE(care.value(QStringLiteral("dueAt")).toString(),
                 wardTime(floor<seconds>(loggedAt + minutes(120))));
    }

    void replayIsFlagged()
    {
        Rig rig;
        rig.link.start();
        rig.transport.connectNow();
        rig.transport.messages.clear();
        // The clock is not advanced after this, so the state must go out during the call and not
        // at the next check.
        rig.link.setReplaying(true);
        const QList<WardMessage> states = rig.transport.take(WardMessage::Kind::state);
        QCOMPARE(states.size(), 1);
        QCOMPARE(json(states.at(0)).value(QStringLiteral("replaying")).toBool(), true);
    }

    void careEventsGoOutNumberedAndTheNumberSurvivesARestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("ward-sequence"));
        const Timestamp at = ManualClock::wallOrigin() + seconds(5);
        {
            // The first rig lives in its own block and is gone before the second one opens the
            // same sequence file, as with a real restart.
            Rig rig(file);
            rig.link.start();
            rig.link.recordedEvent(at, QStringLiteral("reposition_detected"),
                                   QStringLiteral("zone=zone_sacrum"));
            // Neither this event nor the discarded data below is meant for the ward. They are held
            // back and use up no number, so the three that are sent count 1, 2, 3 without a hole
            // that would look like a lost event.
            rig.link.recordedEvent(at, QStringLiteral("language_changed"), QStringLiteral("en"));
            rig.link.recordedEvent(at, QStringLiteral("discarded_data"), QStringLiteral("count=3"));
            rig.link.recordedEvent(at, QStringLiteral("note"), QStringLiteral("Heels checked"));
            rig.link.recordedEvent(at, QStringLiteral("connection_lost"), QString());
            // The transport was never connected here: events are handed over all the same, and
            // holding them until a connection is its task.
            const QList<WardMessage> events = rig.transport.take(WardMessage::Kind::event);
            QCOMPARE(events.size(), 3);
            QCOMPARE(events.at(0).topic, QByteArray("varnelo/v1/ward1/bed1/events"));
            QCOMPARE(events.at(0).qos, 1);
            // Not retained, unlike the state: an event is news once, and a station joining later
            // must not take an old one for new.
            QVERIFY(!events.at(0).retain);
            const QJsonObject first = json(events.at(0));
            QCOMPARE(first.value(QStringLiteral("seq")).toInt(), 1);
            QCOMPARE(first.value(QStringLiteral("kind")).toString(),
                     QStringLiteral("reposition_detected"));
            QCOMPARE(first.value(QStringLiteral("details")).toString(),
                     QStringLiteral("zone=zone_sacrum"));
            QCOMPARE(first.value(QStringLiteral("time")).toString(), wardTime(at));
            QCOMPARE(first.value(QStringLiteral("bed")).toString(), QStringLiteral("bed1"));
            QCOMPARE(json(events.at(1)).value(QStringLiteral("seq")).toInt(), 2);
            QCOMPARE(json(events.at(2)).value(QStringLiteral("kind")).toString(),
                     QStringLiteral("connection_lost"));
            QCOMPARE(json(events.at(2)).value(QStringLiteral("seq")).toInt(), 3);
        }
        // A new link on the same file goes on after the stored 3, so its first event is number 4.
        Rig again(file);
        again.link.start();
        again.link.recordedEvent(at, QStringLiteral("care_alert_acknowledged"),
                                 QStringLiteral("overdue"));
        const QList<WardMessage> events = again.transport.take(WardMessage::Kind::event);
        QCOMPARE(events.size(), 1);
        QCOMPARE(json(events.at(0)).value(QStringLiteral("seq")).toInt(), 4);
    }

    // What the sequence file holds at the start decides where the numbers go on and whether the
    // stream is the one before: a counter that starts again from 1 always gets a new stream, so
    // that a station does not drop its events as ones it already has.
    void aCounterThatStartsAgainGetsANewStream_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("nextSeq");
        QTest::addColumn<bool>("sameStream");
        // KEEP and LOSE are markers for the test and not file contents: the first leaves the file
        // as the first run wrote it, the second deletes it. Two events were sent, so a kept file
        // goes on with 3.
        QTest::newRow("kept") << QByteArray("KEEP") << 3 << true;
        QTest::newRow("lost") << QByteArray("LOSE") << 1 << false;
        // The number can be used, so counting goes on at 18, but without an id nothing ties it to
        // the earlier stream and a new one begins.
        QTest::newRow("a number without a stream id") << QByteArray("17\n") << 18 << false;
        QTest::newRow("unreadable") << QByteArray("seventeen\n") << 1 << false;
        // The slash makes the id invalid. The number before it is still used, just as if no id had
        // been there.
        QTest::newRow("a stream id that is not an ID") << QByteArray("17 a/b\n") << 18 << false;
        // A third part makes the whole line unusable, so even the readable 17 is not trusted and
        // counting starts again from 1.
        QTest::newRow("more than a number and an id") << QByteArray("17 abc def\n") << 1 << false;
    }
    void aCounterThatStartsAgainGetsANewStream()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, nextSeq);
        QFETCH(bool, sameStream);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ward-sequence"));
        const Timestamp at = ManualClock::wallOrigin() + seconds(5);
        QString firstStream;
        {
            Rig rig(file);
            rig.link.start();
            rig.link.recordedEvent(at, QStringLiteral("note"), QStringLiteral("one"));
            rig.link.recordedEvent(at, QStringLiteral("note"), QStringLiteral("two"));
            // Noted while the first link is still alive, to be compared with the stream of the
            // second.
            firstStream = rig.link.eventStream();
        }
        if (stored == "LOSE") {
            QVERIFY(QFile::remove(file));
        } else if (stored != "KEEP") {
            QFile overwrite(file);
            QVERIFY(overwrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
            overwrite.write(stored);
        }
        Rig again(file);
        again.link.start();
        // Connecting makes the link publish a state, which is needed for the last check.
        again.transport.connectNow();
        again.link.recordedEvent(at, QStringLiteral("note"), QStringLiteral("three"));
        const QList<WardMessage> events = again.transport.take(WardMessage::Kind::event);
        QCOMPARE(events.size(), 1);
        const QJsonObject event = json(events.at(0));
        QCOMPARE(event.value(QStringLiteral("seq")).toInt(), nextSeq);
        const QString stream = event.value(QStringLiteral("stream")).toString();
        QVERIFY(isValidWardId(stream));
        // Compared as a yes or no, since the rows expect the same stream in one case and a
        // different one in the others.
        QCOMPARE(stream == firstStream, sameStream);
        // The state names the stream the events now count in.
        const QList<WardMessage> states = again.transport.take(WardMessage::Kind::state);
        QVERIFY(!states.isEmpty());
        QCOMPARE(json(states.last()).value(QStringLiteral("eventStream")).toString(), stream);
    }

    void stoppingSaysOfflineOnPurposeAndThenNothing()
    {
        Rig rig;
        rig.link.start();
        rig.transport.connectNow();
        rig.transport.messages.clear();
        // The offline message is handed over through stop() and not published, so it appears as
        // the last word and not among the messages.
        rig.link.stop();
        QVERIFY(rig.transport.stopped);
        QVERIFY(rig.transport.lastWord);
        QCOMPARE(rig.transport.lastWord->topic, QByteArray("varnelo/v1/ward1/bed1/presence"));
        QCOMPARE(rig.transport.lastWord->payload, QByteArray("offline"));
        QVERIFY(rig.transport.lastWord->retain);
        // The final state goes out just before.
        QCOMPARE(rig.transport.take(WardMessage::Kind::state).size(), 1);
        // The link has been stopped, so neither an event nor two full periods on the clock may
        // bring another message. The list was emptied of states just above, so it must now stay
        // empty.
        rig.link.recordedEvent(rig.clock->wallNow(), QStringLiteral("note"), QStringLiteral("x"));
        rig.clock->advance(WardLink::statePeriod * 2);
        QVERIFY(rig.transport.messages.isEmpty());
    }

    // A station's acknowledgement reaches the care log and nothing else: the bed's own alert,
    // countdown and acknowledgement stay as they were. Anything else on the topic is dropped.
    void stationAcknowledgementIsWrittenInTheCareLogOnly()
    {
        Rig rig;
        // The link only announces an acknowledgement. This connection is what brings it to the
        // care log, so without it nothing would be recorded.
        QObject::connect(&rig.link, &WardLink::stationAcknowledged, &rig.care,
                         &CareController::recordStationAcknowledgement);
        rig.link.start();
        // Subscribed at start, before any connection, and only to the topic of its own bed.
        QCOMPARE(rig.transport.subscriptions, QList<QByteArray>{"varnelo/v1/ward1/bed1/ack"});
        rig.transport.connectNow();
        const CareStatus before = rig.care.status();
        const QDateTime at = QDateTime::currentDateTime();
        const auto ack = [&](const QString &bed, WardAlertLevel level) {
            return wardAckPayload({bed, level, QStringLiteral("station1"), at});
        };
        const QByteArray topic("varnelo/v1/ward1/bed1/ack");
        // Four messages that must leave no trace: one that is not JSON, one for another bed, one
        // whose last argument is true, and one for a level that is no care alert.
        emit rig.transport.messageReceived(topic, "{nonsense", false);
        emit rig.transport.messageReceived(topic, ack("bed2", WardAlertLevel::overdue), false);
        emit rig.transport.messageReceived(topic, ack("bed1", WardAlertLevel::overdue), true);
        emit rig.transport.messageReceived(topic, ack("bed1", WardAlertLevel::offline), false);
        QVERIFY(rig.care.events().empty());
        // Attached after the rejected messages, so the single event counted belongs to the valid
        // one.
        QSignalSpy recorded(&rig.care, &CareController::eventRecorded);
        emit rig.transport.messageReceived(topic, ack("bed1", WardAlertLevel::severelyOverdue),
                                           false);
        QCOMPARE(recorded.size(), 1);
        const CareEvent event = rig.care.events().back();
        QCOMPARE(event.kind, CareEvent::Kind::stationAcknowledged);
        // The alert level named by the station is written down as the matching care state,
        // although the bed itself is on schedule.
        QCOMPARE(event.state, CareState::severelyOverdue);
        QCOMPARE(event.note, QStringLiteral("station1"));
        const CareStatus after = rig.care.status();
        QCOMPARE(after.state, before.state);
        QCOMPARE(after.acknowledged, before.acknowledged);
        QCOMPARE(after.remaining, before.remaining);
        // In the recording and on the wire under a stable name the replay reads back.
        const std::optional<RecordedCareEvent> record = recordedCareEvent(event);
        QCOMPARE(record->kind, QStringLiteral("care_station_acknowledged"));
        // The event is written as a kind and a text of details and read back from them. The
        // station's name and the level must both survive, while time and posture are handed over
        // separately.
        const std::optional<CareEvent> read = careEventFromRecord(
            record->kind, record->details, event.time, event.mode, std::nullopt);
        QCOMPARE(read->kind, CareEvent::Kind::stationAcknowledged);
        QCOMPARE(read->note, QStringLiteral("station1"));
        QCOMPARE(read->state, CareState::severelyOverdue);
    }
};

QTEST_GUILESS_MAIN(WardLinkTest)
#include "ward_link_test.moc"
