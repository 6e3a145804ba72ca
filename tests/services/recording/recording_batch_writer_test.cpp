// The writer's SQL on the test's own thread: batches, a failure inside one, a file left by a crash.

#include "services/recording/recording_batch_writer.h"
#include "services/recording/recording_reader.h"

#include "services/recording/recording_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace recording_batch;

namespace {

// Base of all times in these tests. Reading n is stamped t0 + n * 200 ms, so expected session ends
// can be worked out from the number of the last reading.
const Timestamp t0 = fromMicroseconds(1'780'000'000'000'000);

RecordingSettings settingsFor(const QString &dir)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    settings.busyTimeout = 50ms;
    return settings;
}

// Holds readings first to first + count - 1, with the session start, if asked for, ahead of them.
// Numbers and times follow from n, so calls with (0, 3) and then (3, 2) continue one series
// without a gap.
Batch readingsBatch(int first, int count, bool startSession = false)
{
    Batch batch;
    if (startSession)
        batch.emplace_back(StartSession {QStringLiteral("ws://127.0.0.1:81"), false});
    for (int n = first; n < first + count; ++n)
        batch.emplace_back(Reading {sampleReading(n, t0 + n * 200ms)});
    return batch;
}

QString dbPath(const QString &dir)
{
    return QDir(dir).filePath(recordingFileName());
}

// Counts rows over a connection of its own, so it sees what was committed to the file. A query
// that fails yields an invalid QVariant, which converts to 0.
qint64 storedReadings(const QString &dir)
{
    return queryScalar(dbPath(dir), QStringLiteral("SELECT count(*) FROM readings")).toLongLong();
}

} // namespace

// Each test works in its own temporary folder, declared before the writer so that the writer is
// destroyed first. open() and write() return an optional failure, so QVERIFY(!...) means success.
class RecordingBatchWriterTest final : public QObject
{
    Q_OBJECT

private slots:
    void batchIsWrittenWhole();
    void failedBatchLeavesNothingAndIsWrittenOnRetry();
    void reopeningAfterACrash_data();
    void reopeningAfterACrash();
    void damagedFileIsReplacedOnce();
};

void RecordingBatchWriterTest::batchIsWrittenWhole()
{
    QTemporaryDir dir;
    // Starts at -1 so that a notice that never came differs from one reporting 0.
    qint64 committed = -1;
    RecordingBatchWriter::Notices notices;
    notices.committed = [&committed](qint64 n) { committed = n; };
    RecordingBatchWriter writer(settingsFor(dir.path()), t0, notices);
    QVERIFY(!writer.open());
    Batch batch = readingsBatch(0, 5, true);
    batch.emplace_back(Event {RecordedEvent {t0 + 1s, QStringLiteral("turn_logged"), {}}});
    batch.emplace_back(EndSession {QStringLiteral("stopped")});
    QVERIFY(!writer.write(batch));
    // The batch has eight entries, but the notice counts the five readings and not the session
    // start, the event or the session end.
    QCOMPARE(committed, 5);

    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].readingCount, 5);
    QCOMPARE(sessions[0].endReason, QStringLiteral("stopped"));
    // The session ends at its last reading, 800 ms after t0, not at the event stamped 1 s.
    QCOMPARE(sessions[0].end, t0 + 4 * 200ms);
    const QList<MatReading> readings = reader.readings(sessions[0].id);
    QCOMPARE(readings.size(), 5);
    // Number 3 is divisible by 3, so its temperatures have the added third and need the exact form
    // to come back bit for bit.
    QVERIFY(identical(readings[3], sampleReading(3, t0 + 3 * 200ms)));
    // An event without details is stored with empty ones, not refused.
    QCOMPARE(reader.events(sessions[0]).size(), 1);
}

void RecordingBatchWriterTest::failedBatchLeavesNothingAndIsWrittenOnRetry()
{
    QTemporaryDir dir;
    {
        // A file of the schema alone, to learn its size.
        RecordingBatchWriter sizing(settingsFor(dir.path()), t0);
        QVERIFY(!sizing.open());
    }
    const int schemaPages
        = queryScalar(dbPath(dir.path()), QStringLiteral("PRAGMA page_count")).toInt();
    // The sizing writer is gone by the end of its block, so the file is no longer in use and the
    // real run starts from nothing.
    QFile::remove(dbPath(dir.path()));

    RecordingSettings settings = settingsFor(dir.path());
    settings.maxPageCount = schemaPages + 4; // room for a few readings, not for a thousand
    RecordingBatchWriter writer(settings, t0);
    QVERIFY(!writer.open());
    QVERIFY(!writer.write(readingsBatch(0, 3, true)));

    const std::optional<RecordingWriteFailure> failure = writer.write(readingsBatch(3, 1000));
    QVERIFY(failure);
    QCOMPARE(failure->fault, RecordingFault::diskFull);
    QVERIFY(!failure->detail.isEmpty());
    QVERIFY(!writer.isOpen()); // the next attempt starts afresh
    // Just readings 0 to 2 of the first batch remain; whatever part of the thousand was inserted
    // before the file filled up is rolled back.
    QCOMPARE(storedReadings(dir.path()), 3);

    // The session is where it was before the failed batch: a smaller one goes on in it.
    QVERIFY(!writer.open());
    // Sent without a session start: the reopened writer must still know its session, giving 3 + 2
    // = 5 readings in one session.
    QVERIFY(!writer.write(readingsBatch(3, 2)));
    QVERIFY(!writer.write({EndSession {QStringLiteral("stopped")}}));
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].readingCount, 5);
    QCOMPARE(storedReadings(dir.path()), 5);
}

void RecordingBatchWriterTest::reopeningAfterACrash_data()
{
    QTest::addColumn<int>("rowEveryCommits");
    QTest::addColumn<int>("batches");
    // The session's row written with every commit, and lagging its readings by several.
    QTest::newRow("row up to date") << 1 << 3;
    // Four commits stay below ten, so the stored row cannot be relied on and the figures must come
    // from the readings.
    QTest::newRow("row lagging") << 10 << 4;
}

void RecordingBatchWriterTest::reopeningAfterACrash()
{
    QFETCH(int, rowEveryCommits);
    QFETCH(int, batches);
    QTemporaryDir dir;
    RecordingSettings settings = settingsFor(dir.path());
    settings.sessionRowEveryCommits = rowEveryCommits;
    {
        // Gone without ending its session, as when the program is killed.
        RecordingBatchWriter crashed(settings, t0);
        QVERIFY(!crashed.open());
        for (int batch = 0; batch < batches; ++batch)
            QVERIFY(!crashed.write(readingsBatch(batch * 4, 4, batch == 0)));
    }
    // Starts an hour later, so an end wrongly taken from the new start time would show.
    RecordingBatchWriter next(settings, t0 + 1h);
    QVERIFY(!next.open());
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].endReason, QStringLiteral("interrupted"));
    QCOMPARE(sessions[0].readingCount, 4 * batches);
    // Three batches of four make 12 readings, the last at t0 + 11 * 200 ms = 2.2 s; four batches
    // make 16 and end at 3 s.
    QCOMPARE(sessions[0].end, t0 + (4 * batches - 1) * 200ms);

    // The next run's readings start a session of their own.
    QVERIFY(!next.write(readingsBatch(100, 2, true)));
    QCOMPARE(RecordingReader(dir.path()).sessions().size(), 2);
}

void RecordingBatchWriterTest::damagedFileIsReplacedOnce()
{
    QTemporaryDir dir;
    {
        QFile damaged(dbPath(dir.path()));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Lacks the SQLite file header, so it cannot be opened as a database. The block's end
        // closes the file, which puts the bytes on disk before the writer looks.
        damaged.write(QByteArray(8192, 'x'));
    }
    QString movedAside;
    RecordingBatchWriter::Notices notices;
    notices.fileReplaced = [&movedAside](const QString &name) { movedAside = name; };
    RecordingBatchWriter writer(settingsFor(dir.path()), t0, notices);
    // Replacing the file counts as a successful open; the notice is what tells the caller that it
    // happened.
    QVERIFY(!writer.open());
    QVERIFY(movedAside.startsWith(QStringLiteral("recordings.corrupt-")));
    // The notice gives a bare file name within the data folder, and the damaged file is kept there
    // rather than deleted.
    QVERIFY(QFile::exists(QDir(dir.path()).filePath(movedAside)));
    QVERIFY(!writer.write(readingsBatch(0, 2, true)));
    QCOMPARE(storedReadings(dir.path()), 2);
}

// Unlike an appless main, this creates a QCoreApplication, which Qt SQL needs to load its driver.
QTEST_GUILESS_MAIN(RecordingBatchWriterTest)
#include "recording_batch_writer_test.moc"
