#include "services/recording/recorder.h"
#include "services/recording/recording_codec.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "services/recording/recording_status_text.h"
#include "core/localization/app_localizations.h"

#include "services/recording/recording_fixtures.h"
#include "viewmodels/controller_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

RecordingSettings settingsFor(const QString &dir)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    settings.commitInterval = 20ms;
    settings.busyTimeout = 50ms;
    return settings;
}

QString dbPath(const QString &dir)
{
    return QDir(dir).filePath(recordingFileName());
}

} // namespace

class RecordingStoreTest final : public QObject
{
    Q_OBJECT

private slots:
    void cellPacking_data();
    void cellPacking();
    void temperaturePacking_data();
    void temperaturePacking();
    void roundTripIsExact();
    void sessionsSplit_data();
    void sessionsSplit();
    void retentionAtStartUp();
    void fullQueueDropsAndMarksLossy();
    void faults_data();
    void faults();
    void privateFolderAndFiles();
    void refusesANewerFormat();
    void statusMessages();
};

void RecordingStoreTest::cellPacking_data()
{
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<bool>("packs");
    QList<int> ramp;
    QList<int> alternating;
    for (int i = 0; i < 64; ++i) {
        ramp.append(i * 64 + (i % 7));
        alternating.append(i % 2 ? 4095 : 0);
    }
    QTest::newRow("ramp") << ramp << true;
    // Neighbouring nibbles must not bleed into each other.
    QTest::newRow("0 and 4095 alternating") << alternating << true;
    QTest::newRow("all maximum") << QList<int>(64, 4095) << true;
    QList<int> tooHigh = ramp;
    tooHigh[17] = 4096;
    QTest::newRow("above 12 bits") << tooHigh << false;
    QList<int> negative = ramp;
    negative[0] = -1;
    QTest::newRow("negative") << negative << false;
    QTest::newRow("63 cells") << ramp.mid(1) << false;
}

void RecordingStoreTest::cellPacking()
{
    QFETCH(QList<int>, cells);
    QFETCH(bool, packs);
    const auto blob = recording_codec::packCells(cells);
    QCOMPARE(blob.has_value(), packs);
    if (!packs)
        return;
    QCOMPARE(blob->size(), 96);
    QCOMPARE(recording_codec::unpackCells(*blob).value(), cells);
}

void RecordingStoreTest::temperaturePacking_data()
{
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<int>("bytes");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("hundredths") << QList<double> {36.57, 0.0, -12.3, 327.67, -327.68, 21.0} << 12;
    QTest::newRow("negative zero keeps its sign") << QList<double> {-0.0, 1, 2, 3, 4, 5} << 48;
    QTest::newRow("finer than hundredths") << QList<double> {36.537, 1, 2, 3, 4, 5} << 48;
    QTest::newRow("out of int16 range") << QList<double> {1000.0, 1, 2, 3, 4, 5} << 48;
    QTest::newRow("not a number") << QList<double> {nan, 1, 2, 3, 4, 5} << 48;
}

void RecordingStoreTest::temperaturePacking()
{
    QFETCH(QList<double>, temperatures);
    QFETCH(int, bytes);
    const auto blob = recording_codec::packTemperatures(temperatures);
    QVERIFY(blob);
    QCOMPARE(blob->size(), bytes);
    const QList<double> back = recording_codec::unpackTemperatures(*blob).value();
    QCOMPARE(back.size(), 6);
    for (int i = 0; i < 6; ++i)
        QVERIFY2(sameBits(back[i], temperatures[i]), qPrintable(QString::number(i)));
}

void RecordingStoreTest::roundTripIsExact()
{
    QTemporaryDir dir;
    ManualClock clock;
    QList<MatReading> written;
    {
        Recorder recorder(settingsFor(dir.path()), clock);
        for (int n = 0; n < 500; ++n) {
            clock.advance(std::chrono::microseconds(120'001 + n)); // odd microseconds on purpose
            written.append(sampleReading(n, clock.wallNow(), n % 2 == 0));
            recorder.record(written.last(), QStringLiteral("ws://127.0.0.1:8181"));
            if (n == 10)
                recorder.recordEvent(QStringLiteral("note"), QStringLiteral("turned, \"left\"\nskin ok"));
            // An event without details (a link lost with no error text) must not stop recording.
            if (n == 20)
                recorder.recordEvent(QStringLiteral("connection_back"));
        }
        recorder.recordEvent(QStringLiteral("connection_lost"), QStringLiteral("timeout"));
        recorder.close();
    }
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].readingCount, 500);
    QCOMPARE(sessions[0].start, written.first().timestamp());
    QCOMPARE(sessions[0].end, written.last().timestamp());
    QCOMPARE(sessions[0].source, QStringLiteral("ws://127.0.0.1:8181"));
    QCOMPARE(sessions[0].endReason, QStringLiteral("closed"));
    QVERIFY(!sessions[0].lossy);
    const QList<MatReading> read = reader.readings(sessions[0].id);
    QCOMPARE(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i)
        QVERIFY2(identical(read[i], written[i]), qPrintable(QString::number(i)));
    const QList<RecordedEvent> events = reader.events(sessions[0]);
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].details, QStringLiteral("turned, \"left\"\nskin ok"));
    QCOMPARE(events[1].details, QString());
    QCOMPARE(events[0].time, written[10].timestamp());
    // A range picks readings by time, both ends included.
    QCOMPARE(reader.readings(sessions[0].id, written[100].timestamp(), written[199].timestamp())
                 .size(),
             100);
}

// Steps: "S" a simulated reading, "D" a device reading, "D2" another device, "+<seconds>"
// virtual time passes, "X" close.
void RecordingStoreTest::sessionsSplit_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected"); // per session: "<source>:<readings>:<end reason>"
    QTest::newRow("one source")
        << QStringList {"D", "+1", "D", "+1", "D", "X"} << QStringList {"dev:3:closed"};
    QTest::newRow("source changes")
        << QStringList {"D", "D", "S", "S", "S", "D2", "X"}
        << QStringList {"dev:2:source_change", "simulation:3:source_change", "dev2:1:closed"};
    QTest::newRow("just under the gap")
        << QStringList {"D", "+299", "D", "X"} << QStringList {"dev:2:closed"};
    QTest::newRow("gap of five minutes")
        << QStringList {"D", "+300", "D", "X"} << QStringList {"dev:1:gap", "dev:1:closed"};
    // The gap ends the session on the clock, even when no reading follows.
    QTest::newRow("silence then close")
        << QStringList {"D", "+200", "D", "+400", "X"} << QStringList {"dev:2:gap"};
}

void RecordingStoreTest::sessionsSplit()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    ManualClock clock;
    {
        Recorder recorder(settingsFor(dir.path()), clock);
        int n = 0;
        for (const QString &step : steps) {
            if (step.startsWith('+')) {
                clock.advance(std::chrono::seconds(step.mid(1).toInt()));
            } else if (step == "X") {
                recorder.close();
            } else {
                clock.advance(200ms);
                const QString source = step == "S"    ? simulationSource()
                                       : step == "D"  ? QStringLiteral("ws://127.0.0.1:1")
                                                      : QStringLiteral("ws://127.0.0.1:2");
                recorder.record(sampleReading(n++, clock.wallNow(), step == "S"), source);
            }
        }
    }
    RecordingReader reader(dir.path());
    QStringList actual;
    for (const SessionInfo &session : reader.sessions()) {
        const QString source = session.source == "ws://127.0.0.1:1"   ? QStringLiteral("dev")
                               : session.source == "ws://127.0.0.1:2" ? QStringLiteral("dev2")
                                                                      : session.source;
        QCOMPARE(session.simulated, session.source == simulationSource());
        actual << QStringLiteral("%1:%2:%3").arg(source).arg(session.readingCount).arg(session.endReason);
    }
    QCOMPARE(actual, expected);
}

void RecordingStoreTest::retentionAtStartUp()
{
    QTemporaryDir dir;
    ManualClock clock;
    auto recordSession = [&](const QString &source) {
        Recorder recorder(settingsFor(dir.path()), clock);
        recorder.record(sampleReading(1, clock.wallNow()), source);
        recorder.close();
    };
    auto sources = [&] {
        QStringList result;
        for (const SessionInfo &session : RecordingReader(dir.path()).sessions())
            result << session.source;
        return result;
    };
    recordSession(QStringLiteral("ws://127.0.0.1:1"));
    recordSession(simulationSource());
    clock.advance(std::chrono::hours(23));
    recordSession(QStringLiteral("ws://127.0.0.1:2"));
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:1", "simulation", "ws://127.0.0.1:2"}));
    clock.advance(std::chrono::hours(2)); // the simulated session is now 25 hours old
    recordSession(QStringLiteral("ws://127.0.0.1:3"));
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:1", "ws://127.0.0.1:2", "ws://127.0.0.1:3"}));
    clock.advance(std::chrono::days(30) - std::chrono::hours(24));
    recordSession(QStringLiteral("ws://127.0.0.1:4"));
    // The first is 30 days and one hour old; the second ended 23 hours after it.
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:2", "ws://127.0.0.1:3", "ws://127.0.0.1:4"}));
    QCOMPARE(queryScalar(dbPath(dir.path()), "SELECT count(*) FROM readings").toInt(), 3);
}

void RecordingStoreTest::fullQueueDropsAndMarksLossy()
{
    QTemporaryDir dir;
    ManualClock clock;
    RecordingSettings settings = settingsFor(dir.path());
    settings.queueCapacity = 4;
    settings.commitInterval = std::chrono::hours(1); // the writer drains only when stopped
    Recorder recorder(settings, clock);
    QSignalSpy statusSpy(&recorder, &Recorder::statusChanged);
    for (int n = 0; n < 20; ++n) {
        clock.advance(200ms);
        recorder.record(sampleReading(n, clock.wallNow()), QStringLiteral("ws://127.0.0.1:1"));
    }
    QCOMPARE(recorder.status().droppedReadings, 16);
    QCOMPARE(statusSpy.count(), 16);
    QVERIFY(recordingStatusMessage(recorder.status(), AppLocalizations(QLocale(QLocale::English)))
                .contains("16 readings"));
    recorder.close();
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].readingCount, 4);
    QCOMPARE(sessions[0].droppedCount, 16);
    QVERIFY(sessions[0].lossy);
}

namespace {

enum class FaultSetup { diskFull, readOnlyFolder, lockedDatabase, corruptFile };

bool canCreateFileIn(const QString &dir)
{
    QFile probe(QDir(dir).filePath("probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// Makes a folder unwritable, even for root (the tests may run as root, where modes do not bind).
bool makeReadOnly(const QString &dir)
{
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!canCreateFileIn(dir))
        return true;
    return QProcess::execute("chattr", {"+i", dir}) == 0 && !canCreateFileIn(dir);
}

void makeWritable(const QString &dir)
{
    if (!canCreateFileIn(dir))
        QProcess::execute("chattr", {"-i", dir});
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner);
}

} // namespace

void RecordingStoreTest::faults_data()
{
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<RecordingFault>("fault");
    QTest::addColumn<QString>("messageKey");
    QTest::newRow("disk full") << FaultSetup::diskFull << RecordingFault::diskFull
                               << "recording_fault_disk_full";
    QTest::newRow("read-only folder") << FaultSetup::readOnlyFolder << RecordingFault::readOnly
                                      << "recording_fault_read_only";
    QTest::newRow("locked database") << FaultSetup::lockedDatabase << RecordingFault::locked
                                     << "recording_fault_locked";
    QTest::newRow("corrupt file") << FaultSetup::corruptFile << RecordingFault::none
                                  << "recording_file_replaced";
}

// Each fault: recording reports it with the header's message, what was committed before it
// stays readable, and the file still passes the integrity check.
void RecordingStoreTest::faults()
{
    QFETCH(FaultSetup, setup);
    QFETCH(RecordingFault, fault);
    QFETCH(QString, messageKey);
    QTemporaryDir dir;
    ManualClock clock;
    const QString source = QStringLiteral("ws://127.0.0.1:1");
    RecordingSettings settings = settingsFor(dir.path());
    qint64 committedBefore = 0;

    // A first, healthy session, so that there is something that must survive.
    {
        Recorder recorder(settings, clock);
        for (int n = 0; n < 50; ++n) {
            clock.advance(200ms);
            recorder.record(sampleReading(n, clock.wallNow()), source);
        }
        recorder.close();
        committedBefore = 50;
    }

    QString lockName;
    switch (setup) {
    case FaultSetup::diskFull:
        settings.maxPageCount = int(queryScalar(dbPath(dir.path()), "PRAGMA page_count").toInt() + 3);
        break;
    case FaultSetup::readOnlyFolder:
        QFile::remove(dbPath(dir.path()) + "-wal");
        QFile::remove(dbPath(dir.path()) + "-shm");
        if (!makeReadOnly(dir.path())) {
            makeWritable(dir.path());
            QSKIP("cannot make a folder read-only here");
        }
        break;
    case FaultSetup::lockedDatabase:
        break;
    case FaultSetup::corruptFile: {
        QFile file(dbPath(dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
        file.close();
        QFile::remove(dbPath(dir.path()) + "-wal");
        QFile::remove(dbPath(dir.path()) + "-shm");
        committedBefore = 0; // nothing readable was there
        break;
    }
    }

    {
        // The lock is held by another connection for the whole attempt.
        const QString lockConnection = QUuid::createUuid().toString();
        QSqlDatabase locker;
        if (setup == FaultSetup::lockedDatabase) {
            locker = QSqlDatabase::addDatabase("QSQLITE", lockConnection);
            locker.setDatabaseName(dbPath(dir.path()));
            QVERIFY(locker.open());
            QSqlQuery(locker).exec("BEGIN EXCLUSIVE");
        }
        Recorder recorder(settings, clock);
        for (int n = 0; n < 400 && recorder.status().fault == RecordingFault::none; ++n) {
            clock.advance(200ms);
            recorder.record(sampleReading(n, clock.wallNow()), source);
            if (n % 50 == 0)
                QTest::qWait(30); // lets the writer commit and report
        }
        QTRY_COMPARE(recorder.status().fault, fault);
        if (setup == FaultSetup::corruptFile)
            QTRY_VERIFY(!recorder.status().movedAsideFile.isEmpty());
        const QString message =
            recordingStatusMessage(recorder.status(), AppLocalizations(QLocale(QLocale::English)));
        QVERIFY(!message.isEmpty());
        QCOMPARE(message, AppLocalizations(QLocale(QLocale::English))
                              .text(messageKey, {{"file", recorder.status().movedAsideFile}}));
        recorder.close();
        if (setup == FaultSetup::lockedDatabase) {
            QSqlQuery(locker).exec("ROLLBACK");
            locker.close();
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(lockConnection);
        }
    }
    if (setup == FaultSetup::readOnlyFolder)
        makeWritable(dir.path());

    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA integrity_check").toString(), "ok");
    RecordingReader reader(dir.path());
    QVERIFY(reader.isUsable());
    const QList<SessionInfo> sessions = reader.sessions();
    QVERIFY(!sessions.isEmpty());
    if (setup == FaultSetup::corruptFile) {
        // The damaged file was kept aside and a new one holds the new session.
        QVERIFY(QDir(dir.path()).entryList({"recordings.corrupt-*.sqlite"}).size() == 1);
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].readingCount, 400);
    } else {
        QCOMPARE(sessions[0].readingCount, committedBefore);
        QCOMPARE(reader.readings(sessions[0].id).size(), committedBefore);
    }
}

void RecordingStoreTest::privateFolderAndFiles()
{
    QTemporaryDir parent;
    const QString dir = QDir(parent.path()).filePath("nested/data");
    ManualClock clock;
    {
        Recorder recorder(settingsFor(dir), clock);
        recorder.record(sampleReading(0, clock.wallNow()), simulationSource());
        QTRY_VERIFY(QFileInfo::exists(dbPath(dir) + "-wal"));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        for (const QString &file : {dbPath(dir), dbPath(dir) + "-wal", dbPath(dir) + "-shm"}) {
            const auto permissions = QFileInfo(file).permissions()
                                     & ~(QFileDevice::ReadUser | QFileDevice::WriteUser);
            QCOMPARE(permissions, owner);
        }
        recorder.close();
    }
    const auto dirPermissions = QFileInfo(dir).permissions()
                                & ~(QFileDevice::ReadUser | QFileDevice::WriteUser
                                    | QFileDevice::ExeUser);
    QCOMPARE(dirPermissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(queryScalar(dbPath(dir), "PRAGMA journal_mode").toString(), "wal");
    QCOMPARE(queryScalar(dbPath(dir), "PRAGMA user_version").toInt(), 1);
}

// A file written by a newer program is left exactly as it is.
void RecordingStoreTest::refusesANewerFormat()
{
    QTemporaryDir dir;
    QVERIFY(queryScalar(dbPath(dir.path()), "PRAGMA user_version = 7").isNull());
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA user_version").toInt(), 7);
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    recorder.record(sampleReading(0, clock.wallNow()), simulationSource());
    QTRY_COMPARE(recorder.status().fault, RecordingFault::other);
    recorder.close();
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA user_version").toInt(), 7);
    QCOMPARE(queryScalar(dbPath(dir.path()), "SELECT count(*) FROM sqlite_master").toInt(), 0);
    QVERIFY(!RecordingReader(dir.path()).isUsable());
}

void RecordingStoreTest::statusMessages()
{
    const AppLocalizations english(QLocale(QLocale::English));
    RecordingStatus status;
    QVERIFY(recordingStatusMessage(status, english).isEmpty());
    status.movedAsideFile = "recordings.corrupt-20261214T085000.sqlite";
    QVERIFY(recordingStatusMessage(status, english).contains(status.movedAsideFile));
    status.droppedReadings = 3;
    QVERIFY(recordingStatusMessage(status, english).contains("3 readings"));
    status.fault = RecordingFault::other;
    status.faultDetail = "disk I/O error";
    QVERIFY(recordingStatusMessage(status, english).contains("disk I/O error"));
}

QTEST_GUILESS_MAIN(RecordingStoreTest)
#include "recording_store_test.moc"
