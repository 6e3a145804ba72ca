// The ward link end to end, on loopback: a real Mosquitto with the shipped configuration and
// certificates from scripts/ward-certs.sh, the device emulator, headless bedsides as separate
// processes, and mosquitto_sub/_pub (or the transport itself) as the other side.

#include "services/ward/mosquitto_transport.h"
#include "tools/device_emulator_process.h"
#include "tools/headless_bed_process.h"
#include "tools/ward_broker_process.h"
#include "core/clock_and_timers.h"
#include "viewmodels/ward_link.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>

#include <csignal>

using namespace std::chrono;

namespace {

constexpr int waitMs = 30000;

const QString bed1 = QStringLiteral("varnelo/v1/ward1/bed1/");

// `name`.crt signed by the broker's CA but valid only on 1 January 2020, with `name`.key, in
// `dir`: what a bed whose certificate was never renewed presents.
QString makeExpiredCertificate(const WardBroker &broker, const QString &name, const QString &dir)
{
    const QString script = QStringLiteral(
        "set -e; cd \"$1\"; cp \"$2/$3.key\" .; touch index.txt; echo 01 >serial;"
        "printf '[ca]\\ndefault_ca=x\\n[x]\\ndatabase=index.txt\\nnew_certs_dir=.\\n"
        "serial=serial\\ndefault_md=sha256\\npolicy=p\\n[p]\\ncommonName=supplied\\n' >ca.conf;"
        "openssl req -new -key \"$3.key\" -subj \"/CN=$3\" -out \"$3.csr\";"
        "openssl ca -batch -config ca.conf -cert \"$2/ca.crt\" -keyfile \"$2/ca.key\" -in \"$3.csr\""
        " -out \"$3.crt\" -startdate 20200101000000Z -enddate 20200102000000Z -notext");
    return runToEnd(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"),
                                              dir, broker.dir(), name});
}

QString shippedAcl()
{
    QFile file(sourcePath(QStringLiteral("packaging/ward/acl")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The shipped ACL without the beds' rules: only the station block is left.
QString aclWithoutBeds()
{
    QStringList kept;
    for (const QString &line : shippedAcl().split(u'\n'))
        if (!line.startsWith(QStringLiteral("pattern ")))
            kept << line;
    return kept.join(u'\n');
}

WardConfig configAs(const WardBroker &broker, const QString &identity)
{
    WardConfig config;
    applyWardUrl(broker.url(), config);
    config.wardId = QStringLiteral("ward1");
    config.bedId = identity;
    config.caFile = broker.file(QStringLiteral("ca.crt"));
    config.certFile = broker.file(identity + QStringLiteral(".crt"));
    config.keyFile = broker.file(identity + QStringLiteral(".key"));
    return config;
}

WardMessage eventMessage(const QByteArray &payload)
{
    return WardMessage{WardMessage::Kind::event, (bed1 + QStringLiteral("events")).toLatin1(),
                       payload, 1, false};
}

// Connects once with `config`: connected, or the fault the transport named (none if it never
// settled within waitMs).
std::pair<bool, WardFault> connectionOutcome(const WardConfig &config)
{
    SystemClockAndTimers clock;
    MosquittoTransport transport(config, WardLink::offlineMessage(config), clock);
    transport.start();
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] { return transport.isConnected() || transport.fault() != WardFault::none; }, waitMs);
    const std::pair outcome(transport.isConnected(), transport.fault());
    transport.stop(std::nullopt);
    return outcome;
}

} // namespace

class WardE2eTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNELO_SOURCE_DIR")
            || qEnvironmentVariableIsEmpty("VARNELO_BUILD_DIR"))
            QSKIP("run through CTest (VARNELO_SOURCE_DIR and VARNELO_BUILD_DIR)");
    }

    void identitiesAreKeptApart();
    void refusalsAreNamed();
    void aWrongPasswordIsNamed();
    void aBrokerDownAtStartIsJoinedWhenItComes();
    void theRetainedStateFollowsEachTurnAndTheEndIsOffline();
    void aKilledBedTurnsOfflineWithinFifteenSeconds();
    void aBrokerRestartLosesNoEvent();
    void anIdentityTheAclNoLongerAllowsIsToldAndItsEventsKept();
    void aBedTheAclDoesNotCoverSaysSo();
    void aStationAwayAcrossABrokerRestartFindsItsSessionAndEvents();
};

// An anonymous client cannot connect; bed1's certificate cannot write bed2's topics.
void WardE2eTest::identitiesAreKeptApart()
{
    WardBroker broker;
    const QString failure = broker.start(
        {QStringLiteral("bed1"), QStringLiteral("bed2"), QStringLiteral("station1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    int exitCode = 0;
    runToEnd(QStringLiteral("mosquitto_pub"),
             broker.clientArguments(std::nullopt)
                 + QStringList{QStringLiteral("-t"), bed1 + QStringLiteral("state"),
                               QStringLiteral("-m"), QStringLiteral("anonymous"),
                               QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("1")},
             &exitCode);
    QVERIFY2(exitCode != 0, "an anonymous client could publish");

    auto publishAs = [&broker](const QString &identity, const QString &topic,
                               const QString &payload) {
        int code = -1;
        runToEnd(QStringLiteral("mosquitto_pub"),
                 broker.clientArguments(identity)
                     + QStringList{QStringLiteral("-t"), topic, QStringLiteral("-m"), payload,
                                   QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("1")},
                 &code);
        return code;
    };
    QCOMPARE(publishAs(QStringLiteral("bed1"), QStringLiteral("varnelo/v1/ward1/bed2/state"),
                       QStringLiteral("forged")),
             0); // MQTT 3.1.1 acknowledges and drops a refused publish
    QCOMPARE(
        publishAs(QStringLiteral("bed1"), bed1 + QStringLiteral("state"), QStringLiteral("own")),
        0);
    // A station cannot write a bed's state either.
    QCOMPARE(publishAs(QStringLiteral("station1"), bed1 + QStringLiteral("presence"),
                       QStringLiteral("forged")),
             0);

    WardSubscriber station(broker, QStringLiteral("station1"),
                           QStringLiteral("varnelo/v1/ward1/#"));
    QTRY_VERIFY_WITH_TIMEOUT(!station.on(bed1 + QStringLiteral("state")).isEmpty(), waitMs);
    QTest::qWait(500);
    QCOMPARE(station.on(bed1 + QStringLiteral("state")).at(0).payload, QByteArray("own"));
    QVERIFY(station.on(QStringLiteral("varnelo/v1/ward1/bed2/state")).isEmpty());
    QVERIFY(station.on(bed1 + QStringLiteral("presence")).isEmpty());
}

// A broker signed by another CA, and a bed certificate the broker does not know: each refusal has
// its own fault (and so its own message), and nothing falls back to plain text.
void WardE2eTest::refusalsAreNamed()
{
    WardBroker broker;
    QString failure = broker.start({QStringLiteral("bed1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTemporaryDir otherWard;
    failure = runToEnd(sourcePath(QStringLiteral("scripts/ward-certs.sh")),
                       {otherWard.path(), QStringLiteral("bed1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    auto faultWith = [&](const QString &ca, const QString &identityDir) {
        WardConfig config;
        applyWardUrl(broker.url(), config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = QStringLiteral("bed1");
        config.caFile = ca;
        config.certFile = QDir(identityDir).filePath(QStringLiteral("bed1.crt"));
        config.keyFile = QDir(identityDir).filePath(QStringLiteral("bed1.key"));
        return connectionOutcome(config);
    };
    const QString goodCa = broker.file(QStringLiteral("ca.crt"));
    const QString otherCa = QDir(otherWard.path()).filePath(QStringLiteral("ca.crt"));
    QCOMPARE(faultWith(otherCa, broker.dir()), std::pair(false, WardFault::brokerNotTrusted));
    QCOMPARE(faultWith(goodCa, otherWard.path()), std::pair(false, WardFault::certificateRefused));
    // The ward's own CA, but a certificate that ran out in 2020.
    QTemporaryDir expired;
    failure = makeExpiredCertificate(broker, QStringLiteral("bed1"), expired.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(faultWith(goodCa, expired.path()), std::pair(false, WardFault::certificateRefused));
    QCOMPARE(faultWith(goodCa, broker.dir()), std::pair(true, WardFault::none));
}

// A listener that takes user names and passwords: a wrong password (or an unknown user) is named
// as such, never taken for a certificate problem, and the right one connects.
void WardE2eTest::aWrongPasswordIsNamed()
{
    QTemporaryDir secrets;
    const QString passwords = secrets.filePath(QStringLiteral("passwords"));
    QString failure = runToEnd(QStringLiteral("mosquitto_passwd"),
                               {QStringLiteral("-b"), QStringLiteral("-c"), passwords,
                                QStringLiteral("bed1"), QStringLiteral("correct horse")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    WardBroker broker;
    broker.setPasswordFile(passwords);
    failure = broker.start({QStringLiteral("station")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    auto faultWith = [&](const QString &user, const QByteArray &password) {
        const QString passwordFile = secrets.filePath(QStringLiteral("bed1.password"));
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(password) < 0)
            return std::pair(false, WardFault::badLocalFiles);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WardConfig config;
        applyWardUrl(broker.url(), config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = QStringLiteral("bed1");
        config.caFile = broker.file(QStringLiteral("ca.crt"));
        config.user = user;
        config.passwordFile = passwordFile;
        if (validateWardConfig(config))
            return std::pair(false, WardFault::badLocalFiles);
        return connectionOutcome(config);
    };
    QCOMPARE(faultWith(QStringLiteral("bed1"), "wrong horse\n"),
             std::pair(false, WardFault::wrongPassword));
    QCOMPARE(faultWith(QStringLiteral("bed9"), "correct horse\n"),
             std::pair(false, WardFault::wrongPassword));
    QCOMPARE(faultWith(QStringLiteral("bed1"), "correct horse\n"),
             std::pair(true, WardFault::none));
}

// The bedside starts before its broker: "unreachable" at once (not after a time-out), then
// connected by the back-off's retries once the broker is up.
void WardE2eTest::aBrokerDownAtStartIsJoinedWhenItComes()
{
    WardBroker broker;
    const QString failure = broker.start({QStringLiteral("bed1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    broker.stop();
    WardConfig config;
    applyWardUrl(broker.url(), config);
    config.wardId = QStringLiteral("ward1");
    config.bedId = QStringLiteral("bed1");
    config.caFile = broker.file(QStringLiteral("ca.crt"));
    config.certFile = broker.file(QStringLiteral("bed1.crt"));
    config.keyFile = broker.file(QStringLiteral("bed1.key"));
    SystemClockAndTimers clock;
    MosquittoTransport transport(config, WardLink::offlineMessage(config), clock);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(transport.fault(), WardFault::unreachable, 3000);
    const QString restarted = broker.restart();
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    QTRY_VERIFY_WITH_TIMEOUT(transport.isConnected(), waitMs);
    QCOMPARE(transport.fault(), WardFault::none);
    transport.stop(std::nullopt);
}

// The emulator's turning scenario through a headless bedside: the retained state shows each new
// turn; SIGTERM ends the bed cleanly with `offline`.
void WardE2eTest::theRetainedStateFollowsEachTurnAndTheEndIsOffline()
{
    WardBroker broker;
    const QString failure = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    DeviceEmulatorProcess emulator;
    const QString emulatorFailure = emulator.start(
        {QStringLiteral("--scenario"), QStringLiteral("turning"), QStringLiteral("--turn-every"),
         QStringLiteral("4"), QStringLiteral("--rate"), QStringLiteral("5")});
    QVERIFY2(emulatorFailure.isEmpty(), qPrintable(emulatorFailure));

    WardSubscriber station(broker, QStringLiteral("station1"),
                           QStringLiteral("varnelo/v1/ward1/#"));
    HeadlessBed bed(broker, QStringLiteral("bed1"),
                    {QStringLiteral("--url"), emulator.url(), QStringLiteral("--turn-hold"),
                     QStringLiteral("1")});

    // Distinct detected turns, as the retained state announces them.
    auto turns = [&] {
        QSet<QString> times;
        for (const ReceivedMessage &message : station.on(bed1 + QStringLiteral("state"))) {
            const QJsonObject turn = message.json()
                                         .value(QStringLiteral("care"))
                                         .toObject()
                                         .value(QStringLiteral("lastTurn"))
                                         .toObject();
            if (turn.value(QStringLiteral("how")).toString() == QStringLiteral("detected"))
                times.insert(turn.value(QStringLiteral("at")).toString());
        }
        return times.size();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(turns() >= 3, qPrintable(bed.log()), 40000);
    QCOMPARE(station.on(bed1 + QStringLiteral("presence")).first().payload, QByteArray("online"));
    const QJsonObject state = station.on(bed1 + QStringLiteral("state")).last().json();
    QCOMPARE(state.value(QStringLiteral("link")).toString(), QStringLiteral("connected"));
    QCOMPARE(state.value(QStringLiteral("dataCurrent")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("label")).toString(), QStringLiteral("Room 4"));
    // Each detection is an event too, numbered from 1 without a gap.
    QList<int> sequence;
    for (const ReceivedMessage &message : station.on(bed1 + QStringLiteral("events")))
        sequence << message.json().value(QStringLiteral("seq")).toInt();
    QVERIFY(!sequence.isEmpty());
    for (int i = 0; i < sequence.size(); ++i)
        QCOMPARE(sequence.at(i), i + 1);
    QVERIFY(!station.on(bed1 + QStringLiteral("map")).isEmpty());

    bed.signal(SIGTERM);
    QVERIFY(bed.finished());
    QCOMPARE(bed.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(station.on(bed1 + QStringLiteral("presence")).last().payload,
                              QByteArray("offline"), waitMs);
    QVERIFY2(!bed.log().contains(QStringLiteral("BEGIN")), "a key reached the log");
}

// SIGKILL leaves no time for goodbyes: the broker's will says `offline` once the keepalive
// (10 s, times 1.5) runs out. This one waits in real time, on the broker's side.
void WardE2eTest::aKilledBedTurnsOfflineWithinFifteenSeconds()
{
    WardBroker broker;
    const QString failure = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    WardSubscriber station(broker, QStringLiteral("station1"), bed1 + QStringLiteral("presence"));
    // A simulation keeps the link busy, as a bed with readings does.
    HeadlessBed bed(broker, QStringLiteral("bed1"), {QStringLiteral("--simulate")});
    QTRY_VERIFY_WITH_TIMEOUT(!station.on(bed1 + QStringLiteral("presence")).isEmpty(), waitMs);
    QCOMPARE(station.on(bed1 + QStringLiteral("presence")).last().payload, QByteArray("online"));

    QElapsedTimer sinceKill;
    bed.signal(SIGKILL);
    sinceKill.start();
    QVERIFY(bed.finished());
    QTRY_COMPARE_WITH_TIMEOUT(station.on(bed1 + QStringLiteral("presence")).last().payload,
                              QByteArray("offline"), 25000);
    // The broker's own timer has a granularity of about a second.
    QVERIFY2(sinceKill.elapsed() <= 16000,
             qPrintable(QStringLiteral("offline after %1 ms").arg(sinceKill.elapsed())));
}

// Events made while the broker is away reach a station with a persistent session once the broker
// is back, none missing; duplicates carry the same sequence number.
void WardE2eTest::aBrokerRestartLosesNoEvent()
{
    WardBroker broker;
    const QString failure = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    DeviceEmulatorProcess emulator;
    const QString emulatorFailure = emulator.start(
        {QStringLiteral("--scenario"), QStringLiteral("turning"), QStringLiteral("--turn-every"),
         QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("5")});
    QVERIFY2(emulatorFailure.isEmpty(), qPrintable(emulatorFailure));

    const QStringList persistent{QStringLiteral("-c"), QStringLiteral("-i"),
                                 QStringLiteral("station1-test")};
    auto sequences = [&](WardSubscriber &station) {
        QList<int> seen;
        for (const ReceivedMessage &message : station.on(bed1 + QStringLiteral("events")))
            seen << message.json().value(QStringLiteral("seq")).toInt();
        return seen;
    };
    auto station = std::make_unique<WardSubscriber>(broker, QStringLiteral("station1"),
                                                    bed1 + QStringLiteral("events"), persistent);
    HeadlessBed bed(broker, QStringLiteral("bed1"),
                    {QStringLiteral("--url"), emulator.url(), QStringLiteral("--turn-hold"),
                     QStringLiteral("1")});
    QTRY_VERIFY2_WITH_TIMEOUT(sequences(*station).size() >= 2, qPrintable(bed.log()), waitMs);

    broker.stop();
    const QList<int> before = sequences(*station);
    station.reset();
    // Turns go on at the bed while the broker is away.
    QTest::qWait(7000);
    const QString restarted = broker.restart();
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    station = std::make_unique<WardSubscriber>(broker, QStringLiteral("station1"),
                                               bed1 + QStringLiteral("events"), persistent);
    const int expectedAtLeast = before.isEmpty() ? 1 : before.last() + 2;
    QTRY_VERIFY2_WITH_TIMEOUT(!sequences(*station).isEmpty()
                                  && sequences(*station).last() >= expectedAtLeast,
                              qPrintable(bed.log() + broker.log()), 45000);
    QSet<int> all(before.cbegin(), before.cend());
    const QList<int> after = sequences(*station);
    all.unite(QSet<int>(after.cbegin(), after.cend()));
    const int highest = *std::max_element(all.cbegin(), all.cend());
    for (int seq = 1; seq <= highest; ++seq)
        QVERIFY2(all.contains(seq), qPrintable(QStringLiteral("event %1 lost").arg(seq)));
}

// The ACL is edited while the bed is connected and the broker reloads it: the bed's next messages
// are refused (MQTT 5's PUBACK says "not authorised"), the bed says so while staying connected,
// keeps them, and delivers them in order once the ACL allows it again, without a busy loop.
void WardE2eTest::anIdentityTheAclNoLongerAllowsIsToldAndItsEventsKept()
{
    QTemporaryDir dir;
    const QString acl = dir.filePath(QStringLiteral("acl"));
    QVERIFY(writeFile(acl, shippedAcl()));
    WardBroker broker;
    const QString failure
        = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")}, acl);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    WardSubscriber station(broker, QStringLiteral("station1"), bed1 + QStringLiteral("#"));

    const WardConfig config = configAs(broker, QStringLiteral("bed1"));
    SystemClockAndTimers clock;
    MosquittoTransport transport(config, WardLink::offlineMessage(config), clock);
    transport.start();
    QTRY_VERIFY_WITH_TIMEOUT(transport.isConnected(), waitMs);
    auto received = [&] {
        QList<QByteArray> payloads;
        for (const ReceivedMessage &message : station.on(bed1 + QStringLiteral("events")))
            payloads << message.payload;
        return payloads;
    };
    // Retained, so that it reaches the subscriber whenever its subscription is in place.
    transport.publish(WardMessage{WardMessage::Kind::presence,
                                  (bed1 + QStringLiteral("presence")).toLatin1(), "online", 1, true});
    QTRY_VERIFY_WITH_TIMEOUT(!station.on(bed1 + QStringLiteral("presence")).isEmpty(), waitMs);
    transport.publish(eventMessage("1"));
    QTRY_COMPARE_WITH_TIMEOUT(received(), QList<QByteArray>{"1"}, waitMs);

    QVERIFY(writeFile(acl, aclWithoutBeds()));
    QVERIFY2(broker.reload(), qPrintable(broker.log()));
    transport.publish(eventMessage("2"));
    transport.publish(eventMessage("3"));
    QTRY_COMPARE_WITH_TIMEOUT(transport.fault(), WardFault::publishRefused, waitMs);
    QVERIFY(transport.isConnected());
    QCOMPARE(transport.waiting(), std::size_t(2));
    QCOMPARE(transport.droppedEvents(), quint64(0));
    // Held, not retried in a loop: offered again once the back-off's first delay (2 s) is over,
    // both refused once more, and then nothing until the next delay.
    QTRY_VERIFY_WITH_TIMEOUT(transport.refusals() >= 4, waitMs);
    QCOMPARE(transport.refusals(), quint64(4));
    QCOMPARE(transport.fault(), WardFault::publishRefused);
    QCOMPARE(received(), QList<QByteArray>{"1"});

    QVERIFY(writeFile(acl, shippedAcl()));
    QVERIFY2(broker.reload(), qPrintable(broker.log()));
    QTRY_COMPARE_WITH_TIMEOUT(received(), (QList<QByteArray>{"1", "2", "3"}), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(transport.fault(), WardFault::none, waitMs);
    QCOMPARE(transport.waiting(), std::size_t(0));
    transport.stop(std::nullopt);
}

// A bed certificate whose name the ACL does not cover: the headless bedside connects, is refused
// every message, and its log says so in words; it still ends cleanly.
void WardE2eTest::aBedTheAclDoesNotCoverSaysSo()
{
    QTemporaryDir dir;
    const QString acl = dir.filePath(QStringLiteral("acl"));
    QVERIFY(writeFile(acl, aclWithoutBeds()));
    WardBroker broker;
    const QString failure
        = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")}, acl);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    WardSubscriber station(broker, QStringLiteral("station1"), bed1 + QStringLiteral("#"));
    HeadlessBed bed(broker, QStringLiteral("bed1"), {QStringLiteral("--simulate")});
    QTRY_VERIFY2_WITH_TIMEOUT(
        bed.log().contains(QStringLiteral("Ward: the broker no longer lets this bed publish")),
        qPrintable(bed.log()), waitMs);
    QVERIFY(bed.log().contains(QStringLiteral("(reason 0x87)")));
    QVERIFY(station.on(bed1 + QStringLiteral("state")).isEmpty());
    bed.signal(SIGTERM);
    QVERIFY(bed.finished());
    QCOMPARE(bed.exitCode(), 0);
}

// A station (MQTT 5, as the program's own) leaves, the bed's events arrive while it is away, the
// broker restarts: the station's session was kept with its expiry interval, and the events wait
// for it. Without an expiry interval MQTT 5 ends the session with the connection.
void WardE2eTest::aStationAwayAcrossABrokerRestartFindsItsSessionAndEvents()
{
    WardBroker broker;
    const QString failure = broker.start({QStringLiteral("bed1"), QStringLiteral("station1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const WardConfig config = configAs(broker, QStringLiteral("station1"));
    const QByteArray filter = "varnelo/v1/ward1/+/#";
    auto publishAsBed = [&](const QString &leaf, const QString &payload, bool retain) {
        int code = -1;
        runToEnd(QStringLiteral("mosquitto_pub"),
                 broker.clientArguments(QStringLiteral("bed1"))
                     + QStringList{QStringLiteral("-t"), bed1 + leaf, QStringLiteral("-m"),
                                   payload, QStringLiteral("-q"), QStringLiteral("1")}
                     + (retain ? QStringList{QStringLiteral("-r")} : QStringList{}),
                 &code);
        return code;
    };
    QCOMPARE(publishAsBed(QStringLiteral("presence"), QStringLiteral("online"), true), 0);
    {
        SystemClockAndTimers clock;
        MosquittoTransport station(config, WardMessage{}, clock);
        bool subscribed = false;
        // The retained presence arrives once the subscription is in place.
        QObject::connect(&station, &WardTransport::messageReceived,
                         [&](const QByteArray &, const QByteArray &, bool retained) {
                             subscribed = subscribed || retained;
                         });
        station.subscribe(filter, 1);
        station.start();
        QTRY_VERIFY_WITH_TIMEOUT(subscribed, waitMs);
        QVERIFY(!station.sessionResumed());
        station.stop(std::nullopt);
    }
    for (const char *payload : {"a", "b", "c"})
        QCOMPARE(publishAsBed(QStringLiteral("events"), QString::fromLatin1(payload), false), 0);
    broker.stop();
    const QString restarted = broker.restart();
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));

    SystemClockAndTimers clock;
    MosquittoTransport station(config, WardMessage{}, clock);
    QList<QByteArray> received;
    QObject::connect(&station, &WardTransport::messageReceived,
                     [&](const QByteArray &topic, const QByteArray &payload, bool) {
                         if (topic.endsWith("/events"))
                             received << payload;
                     });
    station.subscribe(filter, 1);
    station.start();
    QTRY_VERIFY_WITH_TIMEOUT(station.isConnected(), waitMs);
    QVERIFY(station.sessionResumed());
    QTRY_COMPARE_WITH_TIMEOUT(received, (QList<QByteArray>{"a", "b", "c"}), waitMs);
    station.stop(std::nullopt);
}

QTEST_GUILESS_MAIN(WardE2eTest)
#include "ward_e2e_test.moc"
