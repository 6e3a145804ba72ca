// varnelo-ward-load, the made-up ward of the station's load run: what it refuses, and a short
// run of three beds through a real Mosquitto with the shipped configuration, on loopback, read
// back as the station's identity, and its clean stop on SIGTERM.

#include "tools/ward_broker_process.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <csignal>

namespace {

// Builds the path from VARNELO_BUILD_DIR. With the variable unset the path would be relative to
// the working directory, so initTestCase() has to check it first.
QString loadProgram()
{
    return QDir(qEnvironmentVariable("VARNELO_BUILD_DIR"))
        .filePath(QStringLiteral("tools/ward-load/varnelo-ward-load"));
}

} // namespace

// Both tests share one broker, started once before them: the refusal rows borrow its URL and
// certificates folder, and the run connects to it.
class WardLoadTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips the test functions as well, so none of them runs without the two
        // paths.
        if (qEnvironmentVariableIsEmpty("VARNELO_SOURCE_DIR")
            || qEnvironmentVariableIsEmpty("VARNELO_BUILD_DIR"))
            QSKIP("run through CTest (VARNELO_SOURCE_DIR and VARNELO_BUILD_DIR)");
        // bed4 is left out on purpose: the row "a bed without a certificate" asks for four beds
        // and expects the refusal to name it.
        const QString failure = m_broker.start(
            {QStringLiteral("bed1"), QStringLiteral("bed2"), QStringLiteral("bed3"),
             QStringLiteral("station1")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Refused before anything is sent, with exit code 2 and the reason.
    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // Readable here because Qt runs initTestCase() before it builds any data table.
        const QString certs = m_broker.dir();
        const QString url = m_broker.url();
        QTest::newRow("a broker on another computer")
            << QStringList{"--broker", "mqtts://192.0.2.7:8883", "--certs", certs}
            << "not on this computer";
        QTest::newRow("no certificates folder") << QStringList{"--broker", url} << "required";
        QTest::newRow("no beds") << QStringList{"--broker", url, "--certs", certs, "--beds", "0"}
                                 << "--beds";
        QTest::newRow("too many beds")
            << QStringList{"--broker", url, "--certs", certs, "--beds", "1001"} << "--beds";
        // A slash separates MQTT topic levels, so an ID such as bed/1 would take up two levels
        // where the topics have one for the bed.
        QTest::newRow("an ID the broker would refuse")
            << QStringList{"--broker", url, "--certs", certs, "--prefix", "bed/"} << "--prefix";
        QTest::newRow("a bed without a certificate")
            << QStringList{"--broker", url, "--certs", certs, "--beds", "4"} << "bed4";
        QTest::newRow("turns never") << QStringList{"--broker", url, "--certs", certs,
                                                    "--turn-every", "0"}
                                     << "--turn-every";
    }
    void refusesBadOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QProcess load;
        load.start(loadProgram(), arguments);
        // Also fails when the program accepts the options and keeps running, or cannot be started
        // at all.
        QVERIFY(load.waitForFinished(10000));
        QCOMPARE(load.exitCode(), 2);
        const QString errors = QString::fromUtf8(load.readAllStandardError());
        QVERIFY2(errors.contains(reason), qPrintable(errors));
    }

    // Three beds, each as itself: their states, maps and numbered events reach the station's
    // identity; SIGTERM ends the run cleanly, with the summary and each bed `offline` on purpose.
    void threeBedsThroughTheShippedBroker()
    {
        // Subscribed before the load starts, so messages that are not retained are not missed. The
        // plus sign matches any one bed, the hash everything below it.
        WardSubscriber station(m_broker, QStringLiteral("station1"),
                               QStringLiteral("varnelo/v1/ward1/+/#"));
        QProcess load;
        load.start(loadProgram(), {"--broker", m_broker.url(), "--certs", m_broker.dir(),
                                   "--beds", "3", "--turn-every", "1"});
        QVERIFY(load.waitForStarted());
        QSet<QString> seen;
        const auto received = [&] {
            // Drops the first three levels: varnelo/v1/ward1/bed2/state becomes bed2/state. The
            // set keeps one entry per topic however often it is published.
            for (const ReceivedMessage &message : station.messages())
                seen.insert(message.topic.section(u'/', 3));
            // Twelve exactly: the set only grows, so a thirteenth topic would make the wait time
            // out too.
            return seen.size() == 3 * 4; // state, map, events and presence of each bed
        };
        QTRY_VERIFY2_WITH_TIMEOUT(received(), qPrintable(QStringList(seen.values()).join(u' ')),
                                  30000);
        // An empty list would pass this loop unchecked; the wait for all the topics comes first
        // for that reason.
        for (const ReceivedMessage &message : station.on(QStringLiteral("varnelo/v1/ward1/bed2/state")))
            QCOMPARE(message.json().value(QStringLiteral("simulated")).toBool(), true);

        ::kill(pid_t(load.processId()), SIGTERM);
        QVERIFY(load.waitForFinished(15000));
        // A process ended by the signal itself counts as a crash, so a normal exit shows that the
        // program handled SIGTERM.
        QCOMPARE(load.exitStatus(), QProcess::NormalExit);
        QCOMPARE(load.exitCode(), 0);
        const QString summary = QString::fromUtf8(load.readAllStandardOutput());
        QVERIFY2(summary.startsWith(QStringLiteral("published beds=3 states=")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("dropped_events=0")), qPrintable(summary));
        // The last message may reach the subscriber after the process has ended, hence the retry.
        // The empty check comes first because constLast() needs an element.
        for (const char *bed : {"bed1", "bed2", "bed3"})
            QTRY_VERIFY_WITH_TIMEOUT(
                !station.on(QStringLiteral("varnelo/v1/ward1/%1/presence").arg(QLatin1String(bed)))
                         .isEmpty()
                    && station.on(QStringLiteral("varnelo/v1/ward1/%1/presence")
                                      .arg(QLatin1String(bed)))
                               .constLast()
                               .payload
                           == "offline",
                10000);
    }

private:
    WardBroker m_broker;
};

QTEST_MAIN(WardLoadTest)
#include "ward_load_test.moc"
