// The station's model on the manual clock: the messages of a ward in, the tiles' order, data
// states, alerts, acknowledgements and escalation out.

#include "manual_clock.h"
#include "services/ward/ward_reports.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_link.h"
#include "viewmodels/ward_station_texts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <numeric>

using namespace std::chrono;

namespace {

// The topics built below and the station under test both take the ward from here, so a message
// made by the helpers is addressed to the ward that the station listens to.
const QString ward = QStringLiteral("w1");

// A bed's `state` message as a bedside would make it. Times are on the bed's clock, one hour
// ahead of UTC; `skew` moves the bed's clock away from the station's.
struct BedState
{
    // The defaults describe a quiet bed: on schedule, an hour to go, current data, a clock in
    // step. A test sets just the fields it is about, so changing a default changes the expected
    // numbers of tests that leave it alone, such as the 3590 s in dataStateAndAge.
    QString bed = QStringLiteral("bed1");
    // Left empty, statePayload sends the bed's id as the label, so beds with different ids do not
    // share a label by accident.
    QString label;
    QString care = QStringLiteral("on_schedule");
    // Time to the due time as seen when the state is sent. It is signed: -60 means the turn was
    // due a minute before.
    seconds remaining{3600};
    // Goes into the payload twice, as `dataCurrent` and as `verified` inside `care`, so the two
    // cannot contradict each other.
    bool dataCurrent = true;
    bool acknowledgedAtBed = false;
    seconds skew{0};
};

// The offset changes how the time is written, not the instant: 08:16:40 UTC becomes
// 09:16:40+01:00. `skew` does move the instant, so with 300 s the same moment is written
// 09:21:40+01:00.
QDateTime bedTime(const ManualClock &clock, seconds skew = seconds(0))
{
    const auto at = clock.wallNow() + skew;
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(at.time_since_epoch()).count(),
                                          Qt::OffsetFromUTC, 3600);
}

// `age` puts the sending time in the past, as for a retained state that waited at the broker. The
// due time is counted from the sending time and not from now: with an age of 12 s and 3600 s
// remaining, 3588 s are left when the station gets it.
QByteArray statePayload(const ManualClock &clock, const BedState &bed, seconds age = seconds(0))
{
    const QDateTime sent = bedTime(clock, bed.skew - age);
    // A paused bed has a null due time, whatever `remaining` says. The alert level is the care
    // state itself for the two overdue states and null for the others, so a bed that is due soon
    // raises nothing by itself.
    QJsonObject care{{"state", bed.care},
                     {"verified", bed.dataCurrent},
                     {"dueAt", bed.care == QLatin1String("paused")
                                   ? QJsonValue()
                                   : QJsonValue(sent.addSecs(bed.remaining.count())
                                                    .toString(Qt::ISODateWithMs))},
                     {"intervalMinutes", 120},
                     {"lastTurn", QJsonValue()},
                     {"alert",
                      QJsonObject{{"level", bed.care == QLatin1String("overdue")
                                                    || bed.care == QLatin1String("severely_overdue")
                                                ? QJsonValue(bed.care)
                                                : QJsonValue()},
                                  {"acknowledged", bed.acknowledgedAtBed}}}};
    QJsonObject state{{"schema", 1},
                      {"bed", bed.bed},
                      {"label", bed.label.isEmpty() ? bed.bed : bed.label},
                      {"time", sent.toString(Qt::ISODateWithMs)},
                      {"link", "connected"},
                      {"dataCurrent", bed.dataCurrent},
                      {"lastReading", sent.addSecs(-40).toString(Qt::ISODateWithMs)},
                      {"posture", "supine"},
                      {"risk", "low"},
                      {"action", "rec_safe_title"},
                      {"simulated", false},
                      {"replaying", false},
                      {"care", care}};
    // Compact form matters: some tests patch the bytes by searching for text such as
    // `"simulated":false`, or cut the last byte to remove the closing brace. Indented output has
    // spaces and line breaks that would defeat both.
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// For bed1 and "state" this gives varnelo/v1/w1/bed1/state. The three arguments are filled in by
// one call, so a percent sign in a bed id would not be taken for another placeholder.
QByteArray topic(const QString &bed, const char *leaf)
{
    return QStringLiteral("varnelo/v1/%1/%2/%3").arg(ward, bed, QLatin1String(leaf)).toLatin1();
}

// A station that is connected, started and past its connection grace, with nothing received yet.
// Messages go in through the same `receive` call a link would use, and time moves only when a test
// advances the clock, so ages and countdowns can be compared exactly.
struct Fixture
{
    // Declared before the station because members are initialised in this order and the station is
    // given this clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    WardStation station{ward, QStringLiteral("station1"), clock};

    Fixture()
    {
        station.setBrokerConnected(true);
        station.start();
        // Alerts are held back during the grace after a connection. Using it up here lets a test
        // expect an alert from its first message; without it the alert counts in the tests would
        // depend on the length of the grace.
        clock->advance(WardStation::connectionGrace);
    }
    // Topic and payload take the bed's id from the same field, so they agree; a test that needs
    // them to differ has to call `receive` itself. The payload is made at the clock's current
    // time, so sending the same BedState again later is fresh news with the full `remaining`
    // again.
    void state(const BedState &bed, bool retained = false, seconds age = seconds(0))
    {
        station.receive(topic(bed.bed, "state"), statePayload(*clock, bed, age), retained);
    }
    // Presence is a bare word, not JSON, and carries no time of its own, so the station can date
    // it only by its own clock.
    void presence(const QString &bed, bool online, bool retained = false)
    {
        station.receive(topic(bed, "presence"), online ? "online" : "offline", retained);
    }
    // Flattens the grid to text such as "v,o,x", so that a failed comparison shows the whole order
    // at once.
    QString order() const
    {
        QStringList ids;
        for (const StationBedView &bed : station.beds())
            ids << bed.id;
        return ids.join(u',');
    }
};

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row of the slot with the
// same name plus `_data`. A test builds its station inside the slot, so counters, logs and the
// clock start afresh for each row and rows can be added or moved freely. The usual path is:
// describe a bed, send its state, let time pass or change the connection, then read the bed's
// view, the signals or the finished texts.
class WardStationTest final : public QObject
{
    Q_OBJECT

private slots:
    void gridOrder_data();
    void gridOrder();
    void dataStateAndAge_data();
    void dataStateAndAge();
    void escalation_data();
    void escalation();
    void acknowledgementPerBedAndLevel();
    void badInputIsCountedAndTheLastGoodStateKept_data();
    void badInputIsCountedAndTheLastGoodStateKept();
    void conflictingLabelsAreFlagged();
    void clockSkewIsMeasuredAndFlagged_data();
    void clockSkewIsMeasuredAndFlagged();
    void brokerGoneMarksEveryTileStale();
    void eventsFormTheCareLogNewestFirst();
    void eventStreamsTellARestartedCounterFromADuplicate_data();
    void eventStreamsTellARestartedCounterFromADuplicate();
    void tileTexts_data();
    void tileTexts();
    void headerTexts();
    void brokerRefusalInTheHeader_data();
    void brokerRefusalInTheHeader();
};

// Each bed: "id:care:remaining_s[:nodata|:offline]".
void WardStationTest::gridOrder_data()
{
    // QFETCH finds a column by this name and needs the same type, so a column and its QFETCH have
    // to be changed together.
    QTest::addColumn<QStringList>("beds");
    QTest::addColumn<QString>("expected");
    // Fixes the order of the groups: severely overdue, overdue, offline, due soon, on schedule,
    // paused. The input is shuffled so that the order of arrival cannot give the right answer.
    QTest::newRow("one of each group, shuffled")
        << QStringList{"p:paused:0", "s:on_schedule:3000", "d:due_soon:600", "o:overdue:-60",
                       "x:on_schedule:3000:offline", "v:severely_overdue:-900"}
        << "v,o,x,d,s,p";
    // Inside a group the smallest signed remaining time comes first: -600 before -60, then 120
    // before 900. The group still outweighs the time.
    QTest::newRow("by due time inside a group, the most overdue first")
        << QStringList{"a:overdue:-60", "b:overdue:-600", "c:due_soon:900", "d:due_soon:120"}
        << "b,a,d,c";
    // The bed without data and the offline one share a group and sort by time there, 10 s before
    // 100 s. The bed due in 50 s comes after both, because its group is lower.
    QTest::newRow("no current data joins offline; an overdue bed stays overdue when offline")
        << QStringList{"a:on_schedule:100:nodata", "b:overdue:-5:offline", "c:due_soon:50",
                       "d:on_schedule:10:offline"}
        << "b,d,a,c";
}

void WardStationTest::gridOrder()
{
    QFETCH(QStringList, beds);
    QFETCH(QString, expected);
    Fixture f;
    for (const QString &spec : std::as_const(beds)) {
        const QStringList part = spec.split(u':');
        BedState bed;
        bed.bed = part[0];
        bed.care = part[1];
        bed.remaining = seconds(part[2].toInt());
        // `value(3)` gives an empty string when the spec has three parts; indexing with [3] would
        // be out of range.
        bed.dataCurrent = part.value(3) != QLatin1String("nodata");
        f.state(bed);
        // Presence follows the state, so the station already knows the care state and due time by
        // which the offline bed is sorted.
        if (part.value(3) == QLatin1String("offline"))
            f.presence(bed.bed, false);
    }
    QCOMPARE(f.order(), expected);
    const auto counts = f.station.counts();
    // A bed belongs to one group, so the group counts have to add up to the number of beds. This
    // catches a bed left out of the counts or counted in two groups.
    QCOMPARE(std::accumulate(counts.begin(), counts.end(), 0), int(beds.size()));
}

void WardStationTest::dataStateAndAge_data()
{
    QTest::addColumn<bool>("retained");
    QTest::addColumn<int>("ageAtStart");
    QTest::addColumn<int>("advance");
    QTest::addColumn<bool>("dataCurrent");
    QTest::addColumn<int>("expectedState");
    QTest::addColumn<int>("expectedAge");
    QTest::addColumn<int>("expectedRemaining");
    // The enum travels through the table as an int, so the columns need no type beyond the
    // built-in ones.
    const auto live = int(StationDataState::live);
    const auto noNews = int(StationDataState::noNews);
    // In these rows the expected age is the age at the start plus the advance, and the remaining
    // time is 3600 s less that age: 0 + 10 gives 10 and 3590.
    QTest::newRow("live message") << false << 0 << 10 << true << live << 10 << 3590;
    QTest::newRow("retained state keeps its age") << true << 12 << 0 << true << live << 12 << 3588;
    // The age at arrival counts towards the limit: 25 + 6 = 31 s is past it, though the station
    // itself has waited just 6 s. The next row pins the limit from the other side, as exactly 30 s
    // still counts as live.
    QTest::newRow("retained and old: no news") << true << 25 << 6 << true << noNews << 31 << 3569;
    QTest::newRow("30 s is still news") << false << 0 << 30 << true << live << 30 << 3570;
    QTest::newRow("the bed has no data") << false << 0 << 0 << false
                                         << int(StationDataState::noData) << 0 << 3600;
}

void WardStationTest::dataStateAndAge()
{
    QFETCH(int, expectedState);
    QFETCH(int, expectedAge);
    QFETCH(int, expectedRemaining);
    QFETCH(bool, retained);
    QFETCH(int, ageAtStart);
    QFETCH(int, advance);
    QFETCH(bool, dataCurrent);
    Fixture f;
    BedState bed;
    bed.dataCurrent = dataCurrent;
    f.state(bed, retained, seconds(ageAtStart));
    f.clock->advance(seconds(advance));
    // Taken after the advance, and held as a copy: a view read earlier would show the age and
    // countdown of that earlier moment.
    const StationBedView view = *f.station.bed(QStringLiteral("bed1"));
    QCOMPARE(int(view.data), expectedState);
    QCOMPARE(view.age.count(), expectedAge);
    QCOMPARE(view.remaining->count(), expectedRemaining);
    // The bed is on schedule here, so the offline alert comes from the silence alone and not from
    // its care state.
    if (view.data == StationDataState::noNews)
        QCOMPARE(view.alert, std::optional(WardAlertLevel::offline));
    if (view.data == StationDataState::noData)
        QVERIFY(view.dataSince.has_value());
}

// Steps: "advance SECONDS", "ack", "bedack" (acknowledged at the bed), "schedule" (turned).
void WardStationTest::escalation_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("escalated");
    QTest::addColumn<int>("sounds");
    // The first sound belongs to the severely overdue alert itself, so the count starts at 1
    // before anything is escalated. One second later, in the next row, the escalation adds the
    // second.
    QTest::newRow("not yet at 14:59") << true << QStringList{"advance 899"} << false << 1;
    QTest::newRow("escalated at 15:00 with a sound") << true << QStringList{"advance 900"} << true
                                                      << 2;
    // 900 + 179 = 1079 s: sounds at 0, 900, 960 and 1020 make four. The next would be due at 1080,
    // one second after the row ends.
    QTest::newRow("sound repeats every minute")
        << true << QStringList{"advance 900", "advance 179"} << true << 4;
    QTest::newRow("acknowledged: no escalation, no sound")
        << true << QStringList{"ack", "advance 1200"} << false << 1;
    // Sounds at 0, 900 and 960 make three. The acknowledgement then ends the escalation as well as
    // the repeats, which is why the row expects false after having been escalated.
    QTest::newRow("acknowledging an escalation stops the repeats")
        << true << QStringList{"advance 960", "ack", "advance 600"} << false << 3;
    QTest::newRow("acknowledged at the bed") << true << QStringList{"bedack", "advance 1200"}
                                             << false << 1;
    QTest::newRow("turned: nothing to escalate")
        << true << QStringList{"advance 600", "schedule", "advance 900"} << false << 1;
    QTest::newRow("sound off: escalated in words only") << false << QStringList{"advance 1000"}
                                                        << true << 0;
}

void WardStationTest::escalation()
{
    QFETCH(bool, escalated);
    QFETCH(int, sounds);
    QFETCH(bool, sound);
    QFETCH(QStringList, steps);
    Fixture f;
    f.station.setSoundEnabled(sound);
    // The spy has to exist before the first state is sent, because that state already asks for a
    // sound.
    QSignalSpy spy(&f.station, &WardStation::soundRequested);
    BedState bed;
    bed.care = QStringLiteral("severely_overdue");
    // The bed is 30 minutes past due from the start and still not escalated after 899 s, so the 15
    // minutes run from the alert at the station, not from the due time.
    bed.remaining = seconds(-1800);
    f.state(bed);
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(u"advance ")) {
            // The bed keeps publishing its state every 10 s, as a bedside does.
            const int total = step.mid(8).toInt();
            // The last step is shortened to land on the exact second: 899 is 89 steps of 10 s and
            // one of 9 s. The small steps also keep the bed's state well inside the 30 s after
            // which it would count as no news.
            for (int done = 0; done < total; done += 10) {
                f.clock->advance(seconds(std::min(10, total - done)));
                f.state(bed);
            }
        } else if (step == u"ack") {
            QVERIFY(f.station.acknowledge(QStringLiteral("bed1")));
        } else if (step == u"bedack") {
            // Set in the bed itself, not just in one message, because the following advance steps
            // send this same BedState; otherwise the next state would say that nobody had
            // acknowledged.
            bed.acknowledgedAtBed = true;
            f.state(bed);
        } else if (step == u"schedule") {
            bed.care = QStringLiteral("on_schedule");
            bed.remaining = seconds(7200);
            f.state(bed);
        }
    }
    QCOMPARE(f.station.bed(QStringLiteral("bed1"))->escalated, escalated);
    // There is one bed, so the size of the list is 0 or 1 and can be compared with the flag
    // directly.
    QCOMPARE(f.station.escalatedBeds().size(), f.station.bed(QStringLiteral("bed1"))->escalated);
    QCOMPARE(int(spy.size()), sounds);
}

void WardStationTest::acknowledgementPerBedAndLevel()
{
    Fixture f;
    // Both spies stand before the first message, so the counts below are totals from the start of
    // the test and not differences.
    QSignalSpy raised(&f.station, &WardStation::alertsRaised);
    QSignalSpy published(&f.station, &WardStation::acknowledgementReady);
    BedState one;
    one.care = QStringLiteral("overdue");
    one.remaining = seconds(-60);
    BedState two = one;
    two.bed = QStringLiteral("bed2");
    f.state(one);
    f.state(two);
    QCOMPARE(raised.size(), 2);
    QVERIFY(f.station.acknowledge(QStringLiteral("bed1")));
    // The false return tells the caller that there was nothing left to acknowledge. The single
    // published message checked below shows that the second call sent nothing either.
    QVERIFY(!f.station.acknowledge(QStringLiteral("bed1"))); // already
    QVERIFY(f.station.bed(QStringLiteral("bed1"))->acknowledged);
    QVERIFY(!f.station.bed(QStringLiteral("bed2"))->acknowledged);

    // What goes to the broker: the bed's ack topic, its level, this station.
    QCOMPARE(published.size(), 1);
    // First signal, first argument. The payload is then read back with the protocol's own decoder,
    // and `std::get` throws if the decoder returned anything but an acknowledgement, so a broken
    // payload cannot pass unnoticed.
    const auto message = published.at(0).at(0).value<WardMessage>();
    QCOMPARE(message.topic, QByteArray("varnelo/v1/w1/bed1/ack"));
    QCOMPARE(message.qos, 1);
    // A retained message is handed by the broker to later subscribers as well, by which time the
    // bed may have a different alert.
    QVERIFY(!message.retain);
    const auto ack = std::get<WardAckReport>(decodeWardAck(message.payload));
    QCOMPARE(ack.level, WardAlertLevel::overdue);
    QCOMPARE(ack.station, QStringLiteral("station1"));
    // Our own acknowledgement coming back changes nothing and is not logged twice.
    f.station.receive(message.topic, message.payload, false);
    // The one entry was made by `acknowledge` itself, so the log does not wait for the broker to
    // send the message back.
    QCOMPARE(f.station.log(QStringLiteral("bed1")).size(), 1);

    // The next level is a new alert.
    one.care = QStringLiteral("severely_overdue");
    // An acknowledgement covers one bed at one level. Going from overdue to severely overdue
    // therefore raises a third alert and clears the acknowledged mark, though the bed was
    // acknowledged a moment ago.
    f.state(one);
    QCOMPARE(raised.size(), 3);
    QVERIFY(!f.station.bed(QStringLiteral("bed1"))->acknowledged);

    // Another station's acknowledgement silences this one too, and is in the care log.
    WardAckReport other{QStringLiteral("bed2"), WardAlertLevel::overdue, QStringLiteral("station2"),
                        bedTime(*f.clock)};
    f.station.receive(topic(QStringLiteral("bed2"), "ack"), wardAckPayload(other), false);
    QVERIFY(f.station.bed(QStringLiteral("bed2"))->acknowledged);
    QCOMPARE(f.station.log(QStringLiteral("bed2")).at(0).station, QStringLiteral("station2"));

    // An offline bed is an alert of its own kind, acknowledged on its own.
    f.presence(QStringLiteral("bed3"), false);
    QCOMPARE(f.station.bed(QStringLiteral("bed3"))->alert, std::optional(WardAlertLevel::offline));
    QVERIFY(f.station.acknowledge(QStringLiteral("bed3")));
    QVERIFY(!f.station.acknowledge(QStringLiteral("nobody")));
}

void WardStationTest::badInputIsCountedAndTheLastGoodStateKept_data()
{
    QTest::addColumn<QByteArray>("leaf");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("malformed");
    QTest::addColumn<int>("oversized");
    QTest::addColumn<int>("unknownSchema");
    // One byte over the limit, and spaces are not a JSON object either. The rows expect it under
    // oversized and not under malformed, so the size has to be judged before the content is
    // parsed.
    const QByteArray big(wardMaxPayload + 1, ' ');
    QTest::newRow("state not JSON") << QByteArray("state") << QByteArray("{oops") << 1 << 0 << 0;
    QTest::newRow("state an array") << QByteArray("state") << QByteArray("[1]") << 1 << 0 << 0;
    QTest::newRow("state field missing")
        << QByteArray("state") << QByteArray(R"({"schema":1,"bed":"bed1"})") << 1 << 0 << 0;
    QTest::newRow("state over 64 KiB") << QByteArray("state") << big << 0 << 1 << 0;
    // The fields of a state are missing here too, yet the message counts as an unknown schema: the
    // version is judged before the fields, since another version may have other ones. The schema 7
    // event below relies on the same order.
    QTest::newRow("state schema 2")
        << QByteArray("state") << QByteArray(R"({"schema":2,"bed":"bed1"})") << 0 << 0 << 1;
    // OTHER, CUT, TWICE and HUGE are marks, not payloads. The test replaces them with messages
    // made at the fixture's time, which this table does not have.
    QTest::newRow("state of another bed in this bed's topic")
        << QByteArray("state") << QByteArray("OTHER") << 1 << 0 << 0;
    // Rows made from a good state (see the test): cut short, a field said twice (which of the two
    // would count?), a number no double holds.
    QTest::newRow("state cut short") << QByteArray("state") << QByteArray("CUT") << 1 << 0 << 0;
    QTest::newRow("state with a field twice")
        << QByteArray("state") << QByteArray("TWICE") << 1 << 0 << 0;
    QTest::newRow("state with a number out of range")
        << QByteArray("state") << QByteArray("HUGE") << 1 << 0 << 0;
    // 62 repeats and the last zero make 63 cells. The next row has 63 repeats and one more cell,
    // 64 in all, so there the value 4096 is the sole reason to refuse the map.
    QTest::newRow("map with 63 cells")
        << QByteArray("map")
        << QByteArray(R"({"time":"2026-01-01T09:16:40.000+01:00","pressures":[)"
                      + QByteArray("0,").repeated(62) + "0]}")
        << 1 << 0 << 0;
    QTest::newRow("map cell out of range")
        << QByteArray("map")
        << QByteArray(R"({"time":"2026-01-01T09:16:40.000+01:00","pressures":[)"
                      + QByteArray("0,").repeated(63) + "4096]}")
        << 1 << 0 << 0;
    QTest::newRow("map over 64 KiB") << QByteArray("map") << big << 0 << 1 << 0;
    QTest::newRow("event without seq")
        << QByteArray("events")
        << QByteArray(R"({"schema":1,"bed":"bed1","time":"2026-01-01T09:16:40.000+01:00","kind":"note","details":""})")
        << 1 << 0 << 0;
    QTest::newRow("event with a stream id that is not an ID")
        << QByteArray("events")
        << QByteArray(R"({"schema":1,"bed":"bed1","stream":"a b","seq":1,"time":"2026-01-01T09:16:40.000+01:00","kind":"note","details":""})")
        << 1 << 0 << 0;
    QTest::newRow("event schema 7")
        << QByteArray("events") << QByteArray(R"({"schema":7})") << 0 << 0 << 1;
    QTest::newRow("presence neither online nor offline")
        << QByteArray("presence") << QByteArray("maybe") << 1 << 0 << 0;
    QTest::newRow("a topic that is not the protocol's")
        << QByteArray("bogus") << QByteArray("{}") << 1 << 0 << 0;
}

void WardStationTest::badInputIsCountedAndTheLastGoodStateKept()
{
    QFETCH(int, malformed);
    QFETCH(int, oversized);
    QFETCH(int, unknownSchema);
    QFETCH(QByteArray, leaf);
    QFETCH(QByteArray, payload);
    Fixture f;
    // Due soon differs from the default and from the states in the bad messages that carry another
    // one, so the check at the end can tell the kept state from an accepted bad one.
    BedState good;
    good.care = QStringLiteral("due_soon");
    good.remaining = seconds(300);
    f.state(good);
    if (payload == "OTHER") {
        // The payload is a valid state of bed9 and goes to bed1's topic below. The check for a
        // single bed at the end shows that it did not create a second tile either.
        BedState other = good;
        other.bed = QStringLiteral("bed9");
        payload = statePayload(*f.clock, other);
    } else if (payload == "CUT") {
        payload = statePayload(*f.clock, good);
        payload.chop(payload.size() / 2);
    } else if (payload == "TWICE") {
        // This message is overdue while the kept state is due soon. A parser that lets the last of
        // two equal fields win would accept it, and the care state at the end would give that
        // away.
        BedState overdue = good;
        overdue.care = QStringLiteral("overdue");
        payload = statePayload(*f.clock, overdue);
        // Removes the closing brace, so that a second `bed` field and a new brace can be added.
        // The value is the same as the first one, so the repetition itself is the only thing
        // wrong.
        payload.chop(1);
        payload += R"(,"bed":"bed1"})";
    } else if (payload == "HUGE") {
        // The largest finite double is about 1.8e308, so 1e400 does not fit.
        payload = statePayload(*f.clock, good).replace("\"intervalMinutes\":120",
                                                       "\"intervalMinutes\":1e400");
        // Replacing text that is not found changes nothing. Without this check a renamed field or
        // another interval would send a good message here, and the row would fail for a misleading
        // reason.
        QVERIFY(payload.contains("1e400"));
    }
    // Created after the good state, so the signals it holds come from the bad message alone.
    QSignalSpy changed(&f.station, &WardStation::changed);
    f.station.receive("varnelo/v1/w1/bed1/" + leaf, payload, false);
    QCOMPARE(int(f.station.ignored().malformed), malformed);
    QCOMPARE(int(f.station.ignored().oversized), oversized);
    QCOMPARE(int(f.station.ignored().unknownSchema), unknownSchema);
    QVERIFY(!changed.isEmpty()); // the header's notice follows
    const QList<StationBedView> beds = f.station.beds();
    QCOMPARE(beds.size(), 1);
    QCOMPARE(beds.at(0).state->careState, CareState::dueSoon);
    QCOMPARE(beds.at(0).data, StationDataState::live);
}

void WardStationTest::conflictingLabelsAreFlagged()
{
    Fixture f;
    BedState a;
    a.label = QStringLiteral("Room 4, window");
    BedState b = a;
    b.label = QStringLiteral("Room 9");
    f.state(a);
    QVERIFY(f.station.bed(QStringLiteral("bed1"))->conflictingLabels.isEmpty());
    // Time has to pass between the messages: the first label is said at 0 s, the other at 5 s and
    // the first again at 10 s, so both are in use within a short time.
    f.clock->advance(seconds(5));
    f.state(b);
    f.clock->advance(seconds(5));
    f.state(a);
    QCOMPARE(f.station.bed(QStringLiteral("bed1"))->conflictingLabels,
             (QStringList{QStringLiteral("Room 4, window"), QStringLiteral("Room 9")}));
    // A bed renamed once: the old label fades after the window.
    for (int i = 0; i < 13; ++i) {
        f.clock->advance(seconds(10));
        f.state(a);
    }
    QVERIFY(f.station.bed(QStringLiteral("bed1"))->conflictingLabels.isEmpty());
}

void WardStationTest::clockSkewIsMeasuredAndFlagged_data()
{
    QTest::addColumn<int>("skew");
    QTest::addColumn<bool>("flagged");
    // The rows close in on two minutes from both sides, 119 s and 121 s. The slow clock shows that
    // the size of the difference counts, not its direction.
    QTest::newRow("in step") << 0 << false;
    QTest::newRow("1:59 fast") << 119 << false;
    QTest::newRow("2:01 fast") << 121 << true;
    QTest::newRow("10 min slow") << -600 << true;
}

void WardStationTest::clockSkewIsMeasuredAndFlagged()
{
    QFETCH(bool, flagged);
    QFETCH(int, skew);
    Fixture f;
    BedState bed;
    bed.skew = seconds(skew);
    f.state(bed);
    f.clock->advance(seconds(20));
    const StationBedView view = *f.station.bed(QStringLiteral("bed1"));
    QCOMPARE(view.skewed, flagged);
    // The sign is kept: a fast bed gives a positive skew, a slow one a negative. The message was
    // sent without delay, so the difference between its time and the station's is the skew alone.
    QCOMPARE(view.skew->count(), skew);
    // Ages on the station's clock, the countdown on the bed's: neither moved by the skew.
    QCOMPARE(view.age.count(), 20);
    // With a bed 600 s slow, its due time is 3000 s away on the station's clock when the state
    // arrives. The station still has to show 3600 - 20 = 3580, so it must take the skew out before
    // counting down.
    QCOMPARE(view.remaining->count(), 3580);
    QCOMPARE(view.data, StationDataState::live);
}

void WardStationTest::brokerGoneMarksEveryTileStale()
{
    Fixture f;
    QSignalSpy raised(&f.station, &WardStation::alertsRaised);
    f.state(BedState{});
    f.station.setBrokerConnected(false);
    // The manual clock has not moved since the disconnection, so the two times are equal to the
    // last digit.
    QCOMPARE(f.station.brokerLostSince(), std::optional(f.clock->wallNow()));
    // Four times the 30 s limit. With the broker connected, a bed silent for this long would have
    // raised an offline alert.
    f.clock->advance(seconds(120));
    StationBedView view = *f.station.bed(QStringLiteral("bed1"));
    QVERIFY(view.stale);
    QCOMPARE(view.age.count(), 120);
    // The station lost the broker, not the bed: no "offline" alert for every bed.
    QCOMPARE(view.alert, std::nullopt);
    QVERIFY(raised.isEmpty());
    // Back: the retained states arrive within the grace, nothing is raised meanwhile.
    f.station.setBrokerConnected(true);
    f.clock->advance(seconds(1));
    // Sent as retained and 3 s old, as a broker hands over the last state to a station that
    // subscribes again.
    f.state(BedState{}, true, seconds(3));
    // Steps past the grace, when alerts are allowed again, to show that none was merely postponed.
    // The state is now 3 s plus the grace old and has to be within 30 s to count as live, so a
    // much longer grace would break the check below.
    f.clock->advance(WardStation::connectionGrace);
    view = *f.station.bed(QStringLiteral("bed1"));
    QVERIFY(!view.stale);
    QCOMPARE(view.data, StationDataState::live);
    QVERIFY(raised.isEmpty());
    QVERIFY(!f.station.brokerLostSince());
}

void WardStationTest::eventsFormTheCareLogNewestFirst()
{
    Fixture f;
    // No `stream` field, as from a bed that does not name its streams. The clock stands still in
    // this test, so all the events have the same time and the time cannot be what puts the newest
    // first.
    const auto event = [&](int seq, const char *kind) {
        QJsonObject object{{"schema", 1},
                           {"bed", "bed1"},
                           {"seq", seq},
                           {"time", bedTime(*f.clock).toString(Qt::ISODateWithMs)},
                           {"kind", kind},
                           {"details", ""}};
        f.station.receive(topic(QStringLiteral("bed1"), "events"),
                          QJsonDocument(object).toJson(QJsonDocument::Compact), false);
    };
    event(1, "reposition_logged");
    event(2, "care_log_confirmed");
    event(2, "care_log_confirmed"); // sent again after a reconnection
    event(5, "note");               // 3 and 4 lost on the way
    const QList<StationLogEntry> log = f.station.log(QStringLiteral("bed1"));
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(0).kind, QStringLiteral("note"));
    QCOMPARE(log.at(2).kind, QStringLiteral("reposition_logged"));
    // After 2 the station expects 3, so an event numbered 5 means 5 - 2 - 1 = 2 lost. The repeated
    // 2 adds nothing to the log or to the count.
    QCOMPARE(f.station.lostEvents(), quint64(2));
}

// Each row: the events as they arrive ("stream:seq", no stream before the colon for a bed that
// does not name its streams), the ones the care log keeps (oldest first) and the count of lost
// ones.
void WardStationTest::eventStreamsTellARestartedCounterFromADuplicate_data()
{
    // Stream and number together identify an event. A repeat is dropped, and a jump in the numbers
    // of a stream counts as lost: from 1 to 4, events 2 and 3 are missing.
    QTest::addColumn<QStringList>("arrive");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("lost");
    QTest::newRow("a duplicate within a stream")
        << QStringList{"A:1", "A:2", "A:2"} << QStringList{"A:1", "A:2"} << 0;
    QTest::newRow("a gap within a stream") << QStringList{"A:1", "A:4"} << QStringList{"A:1", "A:4"}
                                           << 2;
    QTest::newRow("the counter restarted under a new stream")
        << QStringList{"A:1", "A:2", "A:3", "B:1", "B:2"}
        << QStringList{"A:1", "A:2", "A:3", "B:1", "B:2"} << 0;
    QTest::newRow("a duplicate in the new stream")
        << QStringList{"A:5", "B:1", "B:1", "B:2"} << QStringList{"A:5", "B:1", "B:2"} << 0;
    // The late A:2 follows A:1 in its own stream, so it is kept although B has begun. The station
    // therefore has to remember where the old stream stood, which also lets it drop the repeated
    // A:2 in the next row.
    QTest::newRow("the old stream's last event arrives late")
        << QStringList{"A:1", "B:1", "A:2"} << QStringList{"A:1", "B:1", "A:2"} << 0;
    QTest::newRow("the old stream's duplicate after the restart")
        << QStringList{"A:1", "A:2", "B:1", "A:2", "B:2"}
        << QStringList{"A:1", "A:2", "B:1", "B:2"} << 0;
    // Without a stream name a lower number counts as a repeat, so the second 1 is dropped. A
    // restarted counter would look the same, which is what the stream id resolves.
    QTest::newRow("a bed that does not name its streams")
        << QStringList{":1", ":2", ":2", ":1"} << QStringList{":1", ":2"} << 0;
    QTest::newRow("an older bed's numbers go on under a stream id")
        << QStringList{":7", "A:8", "A:8"} << QStringList{":7", "A:8"} << 0;
    // For the first event a station hears from a bed, the numbers before it are not counted as
    // lost: 40 gives 0, not 39.
    QTest::newRow("the station joins a stream midway")
        << QStringList{"A:40", "A:41", "A:40"} << QStringList{"A:40", "A:41"} << 0;
    // A new stream after a known one is taken to begin at 1, so starting with B:3 means that 1 and
    // 2 were lost.
    QTest::newRow("a restarted counter's first events lost on the way")
        << QStringList{"A:1", "A:2", "B:3"} << QStringList{"A:1", "A:2", "B:3"} << 2;
    // When the first named stream follows unnamed events, a higher number is taken as the same
    // counter going on: from 7 to 10, events 8 and 9 are lost.
    QTest::newRow("an older bed's numbers go on under a stream id, two lost")
        << QStringList{":7", "A:10"} << QStringList{":7", "A:10"} << 2;
    // 3 is below 7, so the counter must have begun again and 1 and 2 are missing. Compare the row
    // above, where the higher number continues the old count.
    QTest::newRow("an older bed's counter restarted under a stream id")
        << QStringList{":7", "A:3"} << QStringList{":7", "A:3"} << 2;
}

void WardStationTest::eventStreamsTellARestartedCounterFromADuplicate()
{
    QFETCH(QStringList, arrive);
    QFETCH(QStringList, kept);
    QFETCH(int, lost);
    Fixture f;
    for (const QString &event : arrive) {
        // For ":7" this is the empty string, meaning that the bed names no stream; for "A:8" it is
        // "A".
        const QString stream = event.section(u':', 0, 0);
        const QString seq = event.section(u':', 1);
        QJsonObject object{{"schema", 1},
                           {"bed", "bed1"},
                           {"seq", seq.toInt()},
                           {"time", bedTime(*f.clock).toString(Qt::ISODateWithMs)},
                           {"kind", "note"},
                           {"details", event}};
        // An unnamed stream leaves the field out altogether; a field with an empty string would be
        // a different message.
        if (!stream.isEmpty())
            object.insert(QStringLiteral("stream"), stream);
        f.station.receive(topic(QStringLiteral("bed1"), "events"),
                          QJsonDocument(object).toJson(QJsonDocument::Compact), false);
    }
    QStringList logged;
    for (const StationLogEntry &entry : f.station.log(QStringLiteral("bed1")))
        logged.prepend(entry.details);
    QCOMPARE(logged, kept);
    QCOMPARE(int(f.station.lostEvents()), lost);
    // A repeated event is normal after a reconnection. It is dropped but must not be counted among
    // the unreadable messages that the header reports.
    QCOMPARE(int(f.station.ignored().total()), 0);
}

// Each row: the bed's care state and countdown, what happened since, and the tile's texts in
// English. The manual clock stands at 09:16:40 on the bed's clock (UTC+1).
void WardStationTest::tileTexts_data()
{
    QTest::addColumn<QString>("care");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("marks");
    // The countdown is hours, minutes and seconds: 2520 s is 0:42:00.
    QTest::newRow("on schedule") << "on_schedule" << 2520 << "" << "0:42:00 until next turn"
                                 << "On schedule" << "Live" << "";
    // The bed said 700 s overdue, and 20 s pass without a new state: 720 s is 0:12:00, counted on
    // by the station alone.
    QTest::newRow("overdue, counting on at the station")
        << "overdue" << -700 << "advance 20" << "Overdue by 0:12:00" << "Overdue"
        << "Live \u00b7 state 20 s old" << "";
    QTest::newRow("no news after 30 s") << "due_soon" << 600 << "advance 31"
                                        << "0:09:29 until next turn" << "No data"
                                        << "No news since 09:16" << "";
    QTest::newRow("offline") << "on_schedule" << 600 << "offline" << "0:10:00 until next turn"
                             << "Offline" << "Offline since 09:16" << "";
    // An overdue state outranks offline on the chip, so the more urgent fact stays in sight; the
    // data line still says that the bed is offline.
    QTest::newRow("severely overdue stays an alert while offline")
        << "severely_overdue" << -3600 << "offline" << "Overdue by 1:00:00"
        << "Severely overdue" << "Offline since 09:16" << "";
    // The 0 is not used: a paused bed is sent without a due time, so there is nothing to count.
    QTest::newRow("paused") << "paused" << 0 << "" << "Countdown paused" << "Nobody on the mat"
                            << "Live" << "";
    // Nothing is known any more: the last state stays visible, its chip does not claim it.
    QTest::newRow("broker gone") << "on_schedule" << 600 << "broker" << "0:08:00 until next turn"
                                 << "No data" << "No news since 09:16"
                                 << "Not current: last state 2 min old";
    QTest::newRow("skewed clock") << "on_schedule" << 600 << "skew" << "0:10:00 until next turn"
                                  << "On schedule" << "Live" << "Bed clock off by 5 min";
    QTest::newRow("simulated") << "on_schedule" << 600 << "simulated"
                               << "0:10:00 until next turn" << "On schedule" << "Live"
                               << "Simulated: not a patient";
}

void WardStationTest::tileTexts()
{
    QFETCH(QString, care);
    QFETCH(int, remaining);
    QFETCH(QString, event);
    QFETCH(QString, countdown);
    QFETCH(QString, chip);
    QFETCH(QString, data);
    QFETCH(QString, marks);
    Fixture f;
    BedState bed;
    bed.care = care;
    bed.remaining = seconds(remaining);
    // Set before the payload is made, because the skew is written into its times.
    if (event == u"skew")
        bed.skew = minutes(5);
    QByteArray payload = statePayload(*f.clock, bed);
    // BedState has no field for this, so the finished bytes are patched. The text has to match the
    // compact JSON exactly, or the tile would come out as a real one and the row would fail.
    if (event == u"simulated")
        payload.replace("\"simulated\":false", "\"simulated\":true");
    f.station.receive(topic(bed.bed, "state"), payload, false);
    if (event.startsWith(u"advance "))
        f.clock->advance(seconds(event.mid(8).toInt()));
    if (event == u"offline")
        f.presence(bed.bed, false);
    if (event == u"broker") {
        // The connection goes first and the time passes afterwards, so the two minutes are spent
        // without a broker: 600 - 120 = 480 s is the 0:08:00 of the row.
        f.station.setBrokerConnected(false);
        f.clock->advance(minutes(2));
    }
    // English is named outright, so the expected texts do not depend on the language of the
    // machine that runs the test.
    const StationTileTexts texts = stationTileTexts(*f.station.bed(bed.bed),
                                                    AppLocalizations(QLocale(QLocale::English)));
    QCOMPARE(texts.countdown, countdown);
    QCOMPARE(texts.chip, chip);
    QVERIFY(!texts.chipIcon.isEmpty());
    QCOMPARE(texts.data, data);
    // An empty string in the table therefore means that the tile has no marks at all.
    QCOMPARE(texts.marks.join(u'|'), marks);
    QCOMPARE(texts.notLive, event == u"simulated");
    QCOMPARE(texts.lastTurn, QStringLiteral("No turn recorded yet"));
}

// Each row: the link's fault, whether the broker took the connection, and the header's words.
void WardStationTest::brokerRefusalInTheHeader_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("broker");
    // Keeps the rows short and turns the enum into an int. The texts are read as UTF-8 because one
    // of them ends in an ellipsis that is not ASCII.
    const auto row = [](const char *name, WardFault fault, bool connected, const char *broker) {
        QTest::newRow(name) << int(fault) << connected << QString::fromUtf8(broker);
    };
    row("identity refused", WardFault::identityRefused, false,
        "The broker refused this station's identity (not authorised): the station receives "
        "nothing");
    row("certificate refused", WardFault::certificateRefused, false,
        "The broker refused this station's certificate: the station receives nothing");
    row("password refused", WardFault::wrongPassword, false,
        "The broker refused this station's user name or password: the station receives nothing");
    row("broker not trusted", WardFault::brokerNotTrusted, false,
        "The broker's certificate is not signed by the configured CA (or has expired): the "
        "station receives nothing");
    row("own files unusable", WardFault::badLocalFiles, false,
        "This station's CA, certificate, key or password file cannot be used: the station "
        "receives nothing");
    row("unexpected answer", WardFault::protocol, false,
        "The broker answered this station unexpectedly: the station receives nothing");
    // An unreachable broker has refused nothing, so the header speaks of connecting and not of a
    // refusal.
    row("no answer yet", WardFault::unreachable, false, "Connecting to the broker…");
    // The one refusal here with the connection up: states still arrive, so the text must not say
    // that the station receives nothing.
    row("acknowledgements refused", WardFault::publishRefused, true,
        "The broker refuses this station's acknowledgements (not authorised)");
    row("connected again after a refusal", WardFault::none, true, "Broker connected");
}

void WardStationTest::brokerRefusalInTheHeader()
{
    QFETCH(int, fault);
    QFETCH(bool, connected);
    QFETCH(QString, broker);
    const auto clock = std::make_shared<ManualClock>();
    // Built without the fixture, which would connect first. A station that lost a connection
    // speaks of the broker as unreachable since a time, while this one has to look as if it had
    // never been connected.
    WardStation station(ward, QStringLiteral("station1"), clock);
    station.setBrokerConnected(connected);
    station.setBrokerRefusal(stationRefusal(WardFault(fault)));
    const StationHeaderTexts texts
        = stationHeaderTexts(station, AppLocalizations(QLocale(QLocale::English)));
    QCOMPARE(texts.broker, broker);
    // Everything but the plain connected text is marked as a problem, connecting included.
    QCOMPARE(texts.brokerProblem, broker != u"Broker connected");
    // In every language a text of its own, never a key, never the bed's wording.
    for (const QLocale &locale : AppLocalizations::supportedLocales()) {
        // A text that is missing in a language would show up as its key, so finding a part of a
        // key in the header gives it away.
        const QString text = stationHeaderTexts(station, AppLocalizations(locale)).broker;
        QVERIFY2(!text.isEmpty() && !text.contains(u"station_") && !text.contains(u"ward_fault"),
                 qPrintable(text));
    }
}

void WardStationTest::headerTexts()
{
    Fixture f;
    const AppLocalizations en(QLocale(QLocale::English));
    BedState bed;
    bed.label = QStringLiteral("Room 4");
    bed.care = QStringLiteral("severely_overdue");
    bed.remaining = seconds(-1800);
    f.state(bed);
    // An unreadable message after the good state: it feeds the ignored count below, and the bed
    // keeps its severely overdue state for the escalation text further down.
    f.station.receive(topic(bed.bed, "state"), "{", false);
    StationHeaderTexts texts = stationHeaderTexts(f.station, en);
    QCOMPARE(texts.title, QStringLiteral("Ward w1"));
    QCOMPARE(texts.broker, QStringLiteral("Broker connected"));
    QCOMPARE(texts.ignored, QStringLiteral("1 message ignored (unreadable, too large or of an "
                                           "unknown version)"));
    QVERIFY(texts.escalation.isEmpty());
    // Connected, but refused: said as a problem, never as "connected".
    f.station.setBrokerRefusal(StationBrokerRefusal::acknowledgements);
    texts = stationHeaderTexts(f.station, en);
    QCOMPARE(texts.broker,
             QStringLiteral("The broker refuses this station's acknowledgements (not authorised)"));
    QVERIFY(texts.brokerProblem);
    f.station.setBrokerRefusal(StationBrokerRefusal::subscription);
    QVERIFY(stationHeaderTexts(f.station, en).broker.startsWith(
        u"The broker refuses this station's subscription"));
    // Takes the refusal away again before the later checks, so that the broker text at the end
    // speaks of the lost connection.
    f.station.setBrokerRefusal(StationBrokerRefusal::none);
    // One jump with no new state, unlike the 10 s steps in `escalation`: the alert is escalated
    // after 15 minutes although the bed's last state is long out of date.
    f.clock->advance(minutes(15));
    texts = stationHeaderTexts(f.station, en);
    QCOMPARE(texts.escalation, QStringLiteral("Escalated: Room 4 severely overdue for 15 min or "
                                              "more, not acknowledged"));
    f.station.setBrokerConnected(false);
    QVERIFY(stationHeaderTexts(f.station, en).broker.startsWith(u"Broker unreachable since "));
    // Every text in every language is a real one, never a key.
    for (const QLocale &locale : AppLocalizations::supportedLocales()) {
        // The station is disconnected by now, so the broker text checked here is the unreachable
        // one, while brokerRefusalInTheHeader covers the refusals.
        const StationHeaderTexts header = stationHeaderTexts(f.station, AppLocalizations(locale));
        for (const QString &text : header.groupNames + QStringList{header.title, header.broker,
                                                                    header.escalation,
                                                                    header.ignored})
            QVERIFY2(!text.contains(u"station_") && !text.contains(u"care_"), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(WardStationTest)
#include "ward_station_test.moc"
