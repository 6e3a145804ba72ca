/*
 * Checks the recording storage from packing to recovery: readings and events go through a Recorder
 * into an SQLite file in a temporary folder, then come back through RecordingReader or as raw SQL
 * values. Two kinds of time run side by side. The ManualClock moves only when a test advances it
 * and decides gaps, retention and retry delays, while commits take real time on the writer's
 * thread, so tests wait for them with QTRY_ macros, signal spies or short sleeps. Tests that
 * compare final counts close the recorder first, since that flushes what is still queued. The
 * fault helpers damage, lock or fill the real file instead of faking errors.
 */
#include "services/recording/recorder.h"
#include "services/recording/recording_codec.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_writer.h"
#include "services/recording/recording_status_text.h"
#include "services/recording/session_list.h"
#include "core/localization/app_localizations.h"

#include "services/recording/recording_fixtures.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

RecordingSettings settingsFor(const QString &dir)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    // Commits run in real time, so a short interval keeps the waiting tests quick. Tests that need
    // the queue to stay full override it.
    settings.commitInterval = 20ms;
    settings.busyTimeout = 50ms;
    return settings;
}

// Raw SQL checks and the fault setups must reach the very file the recorder uses, so the name
// comes from recordingFileName(). Callers append "-wal" or "-shm" for SQLite's companion files.
QString dbPath(const QString &dir)
{
    return QDir(dir).filePath(recordingFileName());
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot's "_data" partner first to
// fill its table. The class has no fields: each test that touches a file makes its own temporary
// folder, so no test depends on another having run.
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
    void retentionChecksTheClock_data();
    void retentionChecksTheClock();
    void clockSteppedBackStartsASession();
    void retriesBackOffAndBoundTheWait_data();
    void retriesBackOffAndBoundTheWait();
    void privateFolderAndFiles();
    void refusesANewerFormat();
    void statusMessages();
    void sessionRowLagsButReadersCountEveryReading();
};

void RecordingStoreTest::cellPacking_data()
{
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<bool>("packs");
    QList<int> ramp;
    QList<int> alternating;
    for (int i = 0; i < 64; ++i) {
        // Each cell carries its own index in the upper six bits, so swapped or shifted cells show
        // up. The values stay within 12 bits: cell 17 is 17 * 64 + 3 = 1091 and the last is 63 *
        // 64 + 0 = 4032.
        ramp.append(i * 64 + (i % 7));
        alternating.append(i % 2 ? 4095 : 0);
    }
    QTest::newRow("ramp") << ramp << true;
    // Neighbouring nibbles must not bleed into each other.
    QTest::newRow("0 and 4095 alternating") << alternating << true;
    QTest::newRow("all maximum") << QList<int>(64, 4095) << true;
    QList<int> tooHigh = ramp;
    // 4096 is the first value that needs 13 bits. One such cell must make the whole list fail, not
    // be cut to 0.
    tooHigh[17] = 4096;
    QTest::newRow("above 12 bits") << tooHigh << false;
    QList<int> negative = ramp;
    negative[0] = -1;
    QTest::newRow("negative") << negative << false;
    // Dropping the first cell leaves 63 values that are each valid, so only the length can cause
    // the refusal.
    QTest::newRow("63 cells") << ramp.mid(1) << false;
}

void RecordingStoreTest::cellPacking()
{
    QFETCH(QList<int>, cells);
    QFETCH(bool, packs);
    const auto blob = recording_codec::packCells(cells);
    QCOMPARE(blob.has_value(), packs);
    // A refused list yields no blob, so there is nothing to unpack, and going on would dereference
    // an empty optional.
    if (!packs)
        return;
    // 64 cells of 12 bits are 768 bits, which is 96 bytes with no padding.
    QCOMPARE(blob->size(), 96);
    QCOMPARE(recording_codec::unpackCells(*blob).value(), cells);
}

// The blob size shows which form the packer chose for the six values: 12 bytes is two per value,
// 48 bytes is a full double per value. The short form is allowed only if all six come back
// exactly; a single value that does not fit moves the whole list to doubles.
void RecordingStoreTest::temperaturePacking_data()
{
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<int>("bytes");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Includes both ends of the short form: 327.67 becomes 32767 and -327.68 becomes -32768, the
    // limits of a signed 16-bit integer.
    QTest::newRow("hundredths") << QList<double> {36.57, 0.0, -12.3, 327.67, -327.68, 21.0} << 12;
    // An integer zero has no sign, so -0.0 would come back as 0.0 from the short form.
    QTest::newRow("negative zero keeps its sign") << QList<double> {-0.0, 1, 2, 3, 4, 5} << 48;
    QTest::newRow("finer than hundredths") << QList<double> {36.537, 1, 2, 3, 4, 5} << 48;
    // 1000.0 would be 100000 hundredths, beyond the 32767 that 16 bits can hold.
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
    // Compares bits because == would hide one error and invent another: -0.0 == 0.0 is true, while
    // NaN never equals itself.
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
            // The step also grows by a microsecond each time, so rounding to milliseconds or
            // assuming an even rate would fail the comparison. All 500 steps add up to about 60
            // seconds, with no pause near the five minutes that would split the session.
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
    // Start and end are the times of the first and last reading, compared to the microsecond, not
    // the times at which the recorder was opened and closed.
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
    // Two events were recorded inside the loop and one just before close(), so the last one also
    // proves that closing writes out pending events.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].details, QStringLiteral("turned, \"left\"\nskin ok"));
    QCOMPARE(events[1].details, QString());
    // The note was recorded right after reading 10 with no clock step between them, so it must
    // carry the same time.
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
    // In the expected strings the two device addresses are shortened to "dev" and "dev2", while
    // the simulation source appears under its own name.
    QTest::newRow("one source")
        << QStringList {"D", "+1", "D", "+1", "D", "X"} << QStringList {"dev:3:closed"};
    QTest::newRow("source changes")
        << QStringList {"D", "D", "S", "S", "S", "D2", "X"}
        << QStringList {"dev:2:source_change", "simulation:3:source_change", "dev2:1:closed"};
    // Each reading step first advances the clock by another 200 ms, so the pause here is 299.2 s,
    // still below the 300 s limit. The next row pauses 300.2 s and splits.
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
                // Gives every reading a later time than the one before, even when two reading
                // steps follow each other directly.
                clock.advance(200ms);
                // Any step that is not "S" or "D" counts as the second device, so a mistyped step
                // in the table records a "D2" reading instead of failing.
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
        // The simulated flag is stored apart from the source name, and the two must agree for each
        // session.
        QCOMPARE(session.simulated, session.source == simulationSource());
        actual << QStringLiteral("%1:%2:%3").arg(source).arg(session.readingCount).arg(session.endReason);
    }
    QCOMPARE(actual, expected);
}

void RecordingStoreTest::retentionAtStartUp()
{
    QTemporaryDir dir;
    ManualClock clock;
    // Opens and closes a recorder of its own for each session, because retention runs when
    // recording starts. Each call therefore first cleans up by the current clock and then adds one
    // session with one reading.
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
    // At 23 hours the simulated session is still kept; the 25 hours reached below put it past its
    // limit. Device sessions of the same age stay, since their limit is 30 days.
    clock.advance(std::chrono::hours(23));
    recordSession(QStringLiteral("ws://127.0.0.1:2"));
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:1", "simulation", "ws://127.0.0.1:2"}));
    clock.advance(std::chrono::hours(2)); // the simulated session is now 25 hours old
    recordSession(QStringLiteral("ws://127.0.0.1:3"));
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:1", "ws://127.0.0.1:2", "ws://127.0.0.1:3"}));
    // The clock now stands at 23 h + 2 h + 30 days - 24 h, which is 30 days and 1 hour after the
    // first session. The second device session, recorded at 23 h, is then 29 days and 2 hours old
    // and stays.
    clock.advance(std::chrono::days(30) - std::chrono::hours(24));
    recordSession(QStringLiteral("ws://127.0.0.1:4"));
    // The first is 30 days and one hour old; the second ended 23 hours after it.
    QCOMPARE(sources(), (QStringList {"ws://127.0.0.1:2", "ws://127.0.0.1:3", "ws://127.0.0.1:4"}));
    // Three sessions of one reading each remain, so deleting a session must also have deleted its
    // readings and left no orphans.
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
    // Attached before the first reading so that no signal is missed; the count below expects one
    // signal for each dropped reading.
    QSignalSpy statusSpy(&recorder, &Recorder::statusChanged);
    for (int n = 0; n < 20; ++n) {
        clock.advance(200ms);
        recorder.record(sampleReading(n, clock.wallNow()), QStringLiteral("ws://127.0.0.1:1"));
    }
    // With nothing drained, four readings fill the queue and the other 20 - 4 = 16 are dropped.
    // They must be counted at once, while recording is still running.
    QCOMPARE(recorder.status().droppedReadings, 16);
    QCOMPARE(statusSpy.count(), 16);
    QVERIFY(recordingStatusMessage(recorder.status(), AppLocalizations(QLocale(QLocale::English)))
                .contains("16 readings"));
    // Stopping lets the writer drain the four held readings and store the dropped count with the
    // session, so the loss is still visible when the file is read later.
    recorder.close();
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].readingCount, 4);
    QCOMPARE(sessions[0].droppedCount, 16);
    QVERIFY(sessions[0].lossy);
}

namespace {

// Selects what faults() does in its two switches: the first brings the fault about, the second
// takes it away. A new value needs a case in both and a row in faults_data().
enum class FaultSetup { diskFull, readOnlyFolder, lockedDatabase, corruptFile, newerFormat };

// Creates a real file instead of reading the permission bits, because root may write whatever the
// bits say. The probe is removed again, so the folder's contents do not change.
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
    // Reading and entering the folder stay allowed, so the database can still be found and opened;
    // only creating and removing entries is blocked.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!canCreateFileIn(dir))
        return true;
    // Reached when the mode change had no effect, as for root. The immutable attribute stops root
    // too, but it needs privileges and a file system that supports it, so success is probed again
    // and the caller skips the test on false.
    return QProcess::execute("chattr", {"+i", dir}) == 0 && !canCreateFileIn(dir);
}

void makeWritable(const QString &dir)
{
    // The attribute has to go first, because Linux refuses to change the permissions of an
    // immutable folder. Without this the temporary folder could not be deleted at the end.
    if (!canCreateFileIn(dir))
        QProcess::execute("chattr", {"-i", dir});
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner);
}

// Collects what the recording writes to its log category, from any thread.
class RecordingLog final
{
public:
    RecordingLog()
    {
        // Set before the handler is installed, so that the handler finds its object from the first
        // message on. The destructor goes the other way: it restores the old handler first and
        // clears the pointer last. Only one RecordingLog may exist at a time, and tests declare it
        // before their recorders so that it outlives them.
        s_current = this;
        m_previous = qInstallMessageHandler(&RecordingLog::handle);
    }
    ~RecordingLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Counts lines that contain the fragment, not occurrences, so a message that repeats it still
    // counts once.
    int count(const QString &fragment) const
    {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
                                 [&](const QString &line) { return line.contains(fragment); }));
    }
    QStringList lines() const
    {
        // Returns a copy made under the lock, since the writer's thread may add lines while the
        // caller reads.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // Qt takes a plain function pointer as message handler, so this is static and reaches the
    // object through s_current. Messages of other categories are not kept, but all are passed on
    // to the previous handler, so the test output still shows them.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current && qstrcmp(context.category, "varnelo.recording") == 0) {
            // The lock covers only the append and is released before the message is forwarded, so
            // the previous handler never runs while it is held.
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_lines << message;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline RecordingLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    // Mutable so that the const methods count() and lines() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A second program holding the write lock of the recordings file.
class Locker final
{
public:
    // The random connection name keeps this connection apart from any other in the process, as Qt
    // identifies connections by name.
    explicit Locker(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        db.open();
        // Takes SQLite's write lock at once, before anything is written. The connection stays
        // registered under m_name after the constructor returns, so the lock lasts until
        // release().
        QSqlQuery(db).exec("BEGIN EXCLUSIVE");
    }
    ~Locker() { release(); }
    void release()
    {
        // A test may release early to end the fault, and the destructor calls this again, so the
        // second call must do nothing.
        if (m_released)
            return;
        m_released = true;
        {
            // The inner block ends the life of the handle and the query before removeDatabase(),
            // which requires that nothing uses the connection any more.
            QSqlDatabase db = QSqlDatabase::database(m_name);
            QSqlQuery(db).exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name;
    bool m_released = false;
};

} // namespace

// The "logged" column is a fragment to look for in the log. The corrupt file expects no fault,
// because the recorder replaces the file and carries on; only the message and the log tell of it.
void RecordingStoreTest::faults_data()
{
    QTest::addColumn<FaultSetup>("setup");
    QTest::addColumn<RecordingFault>("fault");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<QString>("logged");
    QTest::newRow("disk full") << FaultSetup::diskFull << RecordingFault::diskFull
                               << "recording_fault_disk_full" << "recording fault (disk full)";
    QTest::newRow("read-only folder") << FaultSetup::readOnlyFolder << RecordingFault::readOnly
                                      << "recording_fault_read_only"
                                      << "recording fault (read-only)";
    QTest::newRow("locked database") << FaultSetup::lockedDatabase << RecordingFault::locked
                                     << "recording_fault_locked"
                                     << "recording fault (locked by another program)";
    QTest::newRow("corrupt file") << FaultSetup::corruptFile << RecordingFault::none
                                  << "recording_file_replaced" << "was moved aside as";
    QTest::newRow("newer format") << FaultSetup::newerFormat << RecordingFault::newerFormat
                                  << "recording_fault_newer_format"
                                  << "recording fault (newer format)";
}

// Each fault: recording says what it is in the user's language (the database's own text only in
// the tooltip and the log), logs it, keeps what arrives meanwhile, resumes in the same session
// once the fault is gone (or refuses for good a newer file), and loses nothing committed.
void RecordingStoreTest::faults()
{
    QFETCH(FaultSetup, setup);
    QFETCH(RecordingFault, fault);
    QFETCH(QString, messageKey);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    ManualClock clock;
    RecordingLog log;
    const QString source = QStringLiteral("ws://127.0.0.1:1");
    RecordingSettings settings = settingsFor(dir.path());
    qint64 committedBefore = 0;
    int n = 0;
    auto recordOne = [&](Recorder &recorder) {
        // 200 ms per reading keeps even a hundred readings at 20 s, far below the gap that would
        // split the session. The number n runs on across all recorders of the test.
        clock.advance(200ms);
        recorder.record(sampleReading(n++, clock.wallNow()), source);
    };

    // A healthy session that must survive, and an older one that someone deletes to free space.
    for (int session = 0; session < 2; ++session) {
        Recorder recorder(settings, clock);
        // Session 1 gets 400 readings, so that deleting it frees a useful amount of space, and
        // session 2 gets 50. Together they are the 450 that the newer-format case expects to find
        // untouched.
        for (int i = 0; i < (session == 0 ? 400 : 50); ++i)
            recordOne(recorder);
        recorder.close();
        clock.advance(10min);
    }
    committedBefore = 50;
    // The id of the 50-reading session. It is looked up by id because the disk-full case deletes
    // session 1, which shifts positions in the list.
    const qint64 keptSession = 2;

    std::unique_ptr<Locker> locker;
    switch (setup) {
    case FaultSetup::diskFull:
        // Lets the file grow by only three pages beyond its present size, so recording soon fails
        // as it would on a full disk. Deleting session 1 later makes room below the same limit.
        settings.maxPageCount = int(queryScalar(dbPath(dir.path()), "PRAGMA page_count").toInt() + 3);
        break;
    case FaultSetup::readOnlyFolder:
        // Without these two files SQLite has to create them anew on opening, which the read-only
        // folder prevents. Left in place, they could still be written to.
        QFile::remove(dbPath(dir.path()) + "-wal");
        QFile::remove(dbPath(dir.path()) + "-shm");
        if (!makeReadOnly(dir.path())) {
            // Undoes a half-finished change before leaving, since QSKIP returns from the function
            // at once.
            makeWritable(dir.path());
            QSKIP("cannot make a folder read-only here");
        }
        break;
    case FaultSetup::lockedDatabase:
        locker = std::make_unique<Locker>(dbPath(dir.path()));
        break;
    case FaultSetup::corruptFile: {
        QFile file(dbPath(dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two 4096-byte blocks of "x" carry no SQLite header, so the file is not a database. The
        // companion files go too, so nothing of the old content can be applied to it.
        file.write(QByteArray(8192, 'x'));
        file.close();
        QFile::remove(dbPath(dir.path()) + "-wal");
        QFile::remove(dbPath(dir.path()) + "-shm");
        committedBefore = 0; // nothing readable was there
        break;
    }
    case FaultSetup::newerFormat:
        // The recorder itself writes version 1, so 7 stands for a format it does not know.
        queryScalar(dbPath(dir.path()), "PRAGMA user_version = 7");
        break;
    }

    int recorded = 0;
    {
        Recorder recorder(settings, clock);
        // Records until the fault shows in the status, or 400 readings if none does. The pauses
        // matter, because the fault arises on the writer's thread and has to be reported back.
        // "recorded" also counts readings that were waiting when the fault struck; all of them
        // must be in the file at the end.
        for (; recorded < 400 && recorder.status().fault == RecordingFault::none; ++recorded) {
            recordOne(recorder);
            if (recorded % 50 == 0)
                QTest::qWait(30); // lets the writer commit and report
        }
        QTRY_COMPARE(recorder.status().fault, fault);
        if (setup == FaultSetup::corruptFile)
            QTRY_VERIFY(!recorder.status().movedAsideFile.isEmpty());
        // One copy serves all the checks below, so that a retry in between cannot change the state
        // halfway through.
        const RecordingStatus status = recorder.status();
        // Only faults that can pass are retried. A newer format is final, and with no fault there
        // is nothing to retry.
        QCOMPARE(status.retrying, fault != RecordingFault::none && fault != RecordingFault::newerFormat);
        QTRY_VERIFY2(log.count(logged) > 0, qPrintable(log.lines().join('\n')));
        // Builds the expected text from the same keys in each language, so the check holds when a
        // translation is reworded but fails if the wrong key is used or the retry sentence is
        // absent.
        for (const QLocale::Language language : {QLocale::Spanish, QLocale::English, QLocale::French}) {
            const AppLocalizations l10n{QLocale(language)};
            QString expected = l10n.text(messageKey, {{"file", status.movedAsideFile}});
            if (status.retrying)
                expected += ' ' + l10n.text("recording_retrying");
            QCOMPARE(recordingStatusMessage(status, l10n), expected);
        }
        if (fault != RecordingFault::none)
            QVERIFY(!status.faultDetail.isEmpty());

        // Readings go on arriving while the fault lasts; none is dropped (the queue holds them).
        for (int i = 0; i < 100; ++i, ++recorded)
            recordOne(recorder);
        // Takes the cause away while 100 readings are waiting. The last two cases have nothing to
        // undo: the corrupt file was already replaced and the newer one stays refused.
        switch (setup) {
        case FaultSetup::diskFull:
            // Someone frees space: the older session goes.
            QCOMPARE(deleteRecordedSession(dir.path(), 1).outcome, SessionDeletion::Outcome::deleted);
            break;
        case FaultSetup::readOnlyFolder:
            makeWritable(dir.path());
            break;
        case FaultSetup::lockedDatabase:
            locker->release();
            break;
        case FaultSetup::corruptFile:
        case FaultSetup::newerFormat:
            break;
        }
        // Every failed attempt has been heard (each arms the next one); the next attempt is then at
        // most a minute away on the recorder's clock (the back-off itself is checked below).
        if (setup != FaultSetup::newerFormat && setup != FaultSetup::corruptFile)
            QTRY_COMPARE(log.count("next recording attempt"), log.count("recording fault"));
        clock.advance(60s);
        if (setup == FaultSetup::newerFormat) {
            // Three minutes in all is beyond the longest retry delay of 60 s. If a retry had been
            // armed it would be due by now, and the short real wait gives it time to show.
            clock.advance(2min);
            QTest::qWait(50);
            QCOMPARE(recorder.status().fault, RecordingFault::newerFormat);
        } else {
            QTRY_COMPARE(recorder.status().fault, RecordingFault::none);
            QVERIFY(recorder.status().active);
            QVERIFY(recordingStatusMessage(recorder.status(), AppLocalizations(QLocale(QLocale::English)))
                        .isEmpty()
                    || setup == FaultSetup::corruptFile);
            // Exactly one line, however many attempts failed before. The corrupt case is left out
            // because it never entered a fault.
            if (setup != FaultSetup::corruptFile)
                QTRY_COMPARE(log.count("recording resumed after a fault"), 1);
        }
        // Readings after the recovery must join the same session as those before and during the
        // fault. The clock jump of 60 s is too short to count as a gap.
        for (int i = 0; i < 10; ++i, ++recorded)
            recordOne(recorder);
        recorder.close();
    }
    locker.reset();
    if (setup == FaultSetup::readOnlyFolder)
        makeWritable(dir.path());

    if (setup == FaultSetup::newerFormat) {
        // Left exactly as it was.
        QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA user_version").toInt(), 7);
        QCOMPARE(queryScalar(dbPath(dir.path()), "SELECT count(*) FROM readings").toInt(), 450);
        return;
    }
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA integrity_check").toString(), "ok");
    RecordingReader reader(dir.path());
    QVERIFY(reader.isUsable());
    const QList<SessionInfo> sessions = reader.sessions();
    if (setup == FaultSetup::corruptFile) {
        // The damaged file was kept aside and a new one holds the new session.
        QVERIFY(QDir(dir.path()).entryList({"recordings.corrupt-*.sqlite"}).size() == 1);
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].readingCount, recorded);
        return;
    }
    // What was committed before is all there; the session of the fault holds every reading of it,
    // in one piece.
    const auto kept = reader.session(keptSession);
    QVERIFY(kept);
    // Checked twice, once as the count the session reports and once as readings actually unpacked,
    // so neither a wrong count nor an unreadable row can slip by.
    QCOMPARE(kept->readingCount, committedBefore);
    QCOMPARE(reader.readings(keptSession).size(), committedBefore);
    const SessionInfo last = sessions.last();
    QVERIFY(last.id != keptSession);
    // "recorded" adds up the readings up to the fault, the 100 during it and the 10 after it.
    // Finding them all under one id proves that the session was resumed, not started again.
    QCOMPARE(last.readingCount, recorded);
    QCOMPARE(reader.readings(last.id).size(), recorded);
    QVERIFY(!last.lossy);
    QCOMPARE(last.endReason, QStringLiteral("closed"));
}

void RecordingStoreTest::retentionChecksTheClock_data()
{
    QTest::addColumn<int>("recordedAheadHours"); // the last reading's time ahead of the clock
    QTest::addColumn<int>("daysLater");          // the clock at the next start
    QTest::addColumn<bool>("deletes");
    QTest::newRow("31 days: deleted") << 0 << 31 << true;
    QTest::newRow("32 days, the last margin day: deleted") << 0 << 32 << true;
    // The age is measured from the newest reading, which lies one second after the start: at 32
    // days it is just under 32 days old and deletion goes ahead, at 33 days just under 33 and it
    // is refused.
    QTest::newRow("clock 33 days ahead: refused") << 0 << 33 << false;
    QTest::newRow("clock a year ahead: refused") << 0 << 365 << false;
    QTest::newRow("clock behind the newest reading: refused") << 24 << 0 << false;
}

// A clock far ahead (or behind the record) must never wipe the record: retention then deletes
// nothing, logs what it would have deleted and says so in the header.
void RecordingStoreTest::retentionChecksTheClock()
{
    QFETCH(int, recordedAheadHours);
    QFETCH(int, daysLater);
    QFETCH(bool, deletes);
    QTemporaryDir dir;
    ManualClock clock;
    RecordingLog log;
    {
        Recorder recorder(settingsFor(dir.path()), clock);
        recorder.record(sampleReading(0, clock.wallNow()), QStringLiteral("ws://127.0.0.1:1"));
        // In the row 24 hours ahead only the reading's own time jumps, while the clock stands
        // still. It still belongs to the first session, because a gap is judged by the clock;
        // otherwise three sessions would be found below, not two.
        recorder.record(sampleReading(1, clock.wallNow() + std::chrono::hours(recordedAheadHours)
                                             + 1s),
                        QStringLiteral("ws://127.0.0.1:1"));
        recorder.close();
    }
    clock.advance(std::chrono::days(daysLater));
    Recorder recorder(settingsFor(dir.path()), clock);
    // Two seconds instead of one keeps this reading later than everything recorded, so the older
    // session is still sessions[0] when the list is sorted by start.
    recorder.record(sampleReading(2, clock.wallNow() + std::chrono::hours(recordedAheadHours) + 2s),
                    QStringLiteral("ws://127.0.0.1:2"));
    QSignalSpy committed(&recorder, &Recorder::batchCommitted);
    // Once the first batch is committed, retention has run and the new session is in the file, so
    // the sessions can be counted without closing the recorder.
    QVERIFY(committed.wait());
    const QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), deletes ? 1 : 2);
    if (deletes) {
        QCOMPARE(log.count("retention deleted session 1 (ws://127.0.0.1:1"), 1);
        QVERIFY(!recorder.status().retentionRefusedNewest);
        return;
    }
    QCOMPARE(log.count("the clock looks wrong"), 1);
    // At 33 or 365 days the old session is past the 30-day limit, so one would have gone. With the
    // clock behind the record nothing is old enough, yet retention still refuses and reports 0.
    QCOMPARE(log.count("it would have deleted " + QString::number(daysLater > 30 ? 1 : 0)), 1);
    QTRY_VERIFY(recorder.status().retentionRefusedNewest);
    QCOMPARE(*recorder.status().retentionRefusedNewest, sessions[0].end);
    const AppLocalizations spanish{QLocale(QLocale::Spanish)};
    const QString message = recordingStatusMessage(recorder.status(), spanish);
    // Compares only the text before the first bracket, so the check does not depend on the details
    // the message fills in after it.
    QVERIFY(message.startsWith(spanish.text("recording_clock_suspect").section('(', 0, 0)));
}

// The clock set back by a minute in the middle of a session: the readings before and after the
// step are two sessions, each in time order, and none is lost.
void RecordingStoreTest::clockSteppedBackStartsASession()
{
    QTemporaryDir dir;
    ManualClock clock;
    RecordingLog log;
    const QString source = QStringLiteral("ws://127.0.0.1:1");
    {
        Recorder recorder(settingsFor(dir.path()), clock);
        Timestamp wall = clock.wallNow();
        for (int n = 0; n < 68; ++n) {
            clock.advance(200ms);
            // The reading times are kept apart from the clock, which only moves forward. Reading
            // 35 lies 60 s before reading 34, which is the 60000 ms in the log line; all others
            // lie 200 ms after the one before.
            wall += n == 35 ? -std::chrono::microseconds(60s) : std::chrono::microseconds(200ms);
            recorder.record(sampleReading(n, wall), source);
        }
        recorder.close();
    }
    QCOMPARE(log.count("the clock went back by 60000 ms"), 1);
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 2);
    // Listed by start time: the session after the step started "earlier".
    QCOMPARE(sessions[0].readingCount + sessions[1].readingCount, 68);
    // Readings 0 to 34 came before the step, so 35 belong to the session that started first but is
    // listed second. The other 33 follow the step and end before those 35 begin, so the two do not
    // overlap.
    QCOMPARE(sessions[1].readingCount, 35);
    QCOMPARE(sessions[1].endReason, QStringLiteral("clock_change"));
    QCOMPARE(sessions[0].endReason, QStringLiteral("closed"));
    for (const SessionInfo &session : sessions) {
        const QList<MatReading> readings = reader.readings(session.id);
        QCOMPARE(readings.first().timestamp(), session.start);
        QCOMPARE(readings.last().timestamp(), session.end);
        for (int i = 1; i < readings.size(); ++i)
            QVERIFY(readings[i - 1].timestamp() < readings[i].timestamp());
    }
}

// The retries back off (5, 10, 20, 40, 60, 60 s); what does not fit in memory meanwhile is counted,
// and a loss of five minutes or more ends the session where its readings stop.
void RecordingStoreTest::retriesBackOffAndBoundTheWait_data()
{
    QTest::addColumn<int>("secondsLocked");
    QTest::addColumn<QStringList>("expected"); // per session: "<readings>:<dropped>:<end reason>"
    // One reading a second, 20 held: 40 s of a 60 s lock are lost.
    QTest::newRow("under five minutes lost") << 60 << QStringList {"60:0:closed", "22:40:closed"};
    // Of 330 readings made during the lock, 20 are held and 310 are lost. That is over 300 s, so
    // the session ends as a gap with 1 + 20 = 21 readings, and the one after the recovery starts a
    // new session.
    QTest::newRow("five minutes lost")
        << 330 << QStringList {"60:0:closed", "21:310:gap", "1:0:closed"};
}

void RecordingStoreTest::retriesBackOffAndBoundTheWait()
{
    QFETCH(int, secondsLocked);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    ManualClock clock;
    RecordingLog log;
    RecordingSettings settings = settingsFor(dir.path());
    const QString source = QStringLiteral("ws://127.0.0.1:1");
    int n = 0;
    // One reading per second makes seconds and readings the same number, which is what lets the
    // expected counts be worked out by hand.
    auto recordSecondsTo = [&](Recorder &to, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1s);
            to.record(sampleReading(n++, clock.wallNow()), source);
        }
    };
    {
        Recorder first(settings, clock); // a first session, committed
        recordSecondsTo(first, 60);
        first.close();
    }
    // Reduced only now, because the first recorder takes 60 readings in a fast loop and might have
    // dropped some with room for just 20.
    settings.queueCapacity = 20;
    Recorder second(settings, clock);
    QSignalSpy committed(&second, &Recorder::batchCommitted);
    recordSecondsTo(second, 1);
    // The session must be in the file before the lock is taken, so that the fault strikes a
    // running session and not its creation.
    QVERIFY(committed.wait());
    Locker locker(dbPath(dir.path()));
    recordSecondsTo(second, 1);
    // The first write fails at the next commit; then the attempts follow the back-off.
    QTRY_COMPARE(second.status().fault, RecordingFault::locked);
    QCOMPARE(log.count("recording fault"), 1);
    const QList<int> delays {5, 10, 20, 40, 60, 60};
    // Counts the failed attempts so far, starting with the write that has just failed.
    int attempts = 1;
    int elapsed = 0;
    for (const int delay : delays) {
        // Stops before an attempt that would come after the lock ends. With 60 s the attempts fall
        // at 5, 15 and 35 s, and the next would be at 75 s.
        if (elapsed + delay > secondsLocked)
            break;
        // Goes to one second before the attempt is due and waits a little in real time, so an
        // attempt that comes too early is caught. The single second that follows must then set it
        // off.
        recordSecondsTo(second, delay - 1);
        QTest::qWait(20);
        QCOMPARE(log.count("recording fault"), attempts); // not yet
        recordSecondsTo(second, 1);
        ++attempts;
        // Heard by the recorder, which arms the next attempt.
        QTRY_COMPARE(log.count("next recording attempt"), attempts);
        QCOMPARE(log.count("recording fault"), attempts);
        elapsed += delay;
    }
    // Fills up the rest of the lock. One reading was already made right after locking, hence the
    // -1: for 60 s that is 1 + 35 + 24 = 60 readings.
    recordSecondsTo(second, secondsLocked - elapsed - 1);
    QVERIFY(second.status().droppedReadings > 0);
    locker.release();
    // The next attempt is at most a minute away.
    clock.advance(60s);
    // The writer's thread reopens the file: on a loaded machine that may take more than a few
    // seconds of real time.
    QTRY_COMPARE_WITH_TIMEOUT(second.status().fault, RecordingFault::none, 30000);
    recordSecondsTo(second, 1);
    second.close();
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA integrity_check").toString(), "ok");
    QStringList actual;
    for (const SessionInfo &session : RecordingReader(dir.path()).sessions()) {
        actual << QStringLiteral("%1:%2:%3").arg(session.readingCount).arg(session.droppedCount)
                      .arg(session.endReason);
        QCOMPARE(session.lossy, session.droppedCount > 0);
    }
    QCOMPARE(actual, expected);
}

void RecordingStoreTest::privateFolderAndFiles()
{
    QTemporaryDir parent;
    // Neither folder exists yet, so the recorder has to create both levels itself.
    const QString dir = QDir(parent.path()).filePath("nested/data");
    ManualClock clock;
    {
        Recorder recorder(settingsFor(dir), clock);
        recorder.record(sampleReading(0, clock.wallNow()), simulationSource());
        // The companion files exist only while the database is open, as SQLite normally removes
        // them when the last connection closes. Their permissions must therefore be checked before
        // close().
        QTRY_VERIFY(QFileInfo::exists(dbPath(dir) + "-wal"));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        for (const QString &file : {dbPath(dir), dbPath(dir) + "-wal", dbPath(dir) + "-shm"}) {
            // Qt also reports what the current user may do, on top of the owner, group and other
            // bits. Masking those out leaves the mode itself, which must be read and write for the
            // owner and nothing else.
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
    // WAL mode is stored in the file itself, so a new connection sees it after the recorder has
    // closed.
    QCOMPARE(queryScalar(dbPath(dir), "PRAGMA journal_mode").toString(), "wal");
    QCOMPARE(queryScalar(dbPath(dir), "PRAGMA user_version").toInt(), 1);
}

// A file written by a newer program is left exactly as it is.
void RecordingStoreTest::refusesANewerFormat()
{
    QTemporaryDir dir;
    // Opening the missing file creates it, and setting the version returns no row, hence the null.
    // The next line proves that the value was really written.
    QVERIFY(queryScalar(dbPath(dir.path()), "PRAGMA user_version = 7").isNull());
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA user_version").toInt(), 7);
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    recorder.record(sampleReading(0, clock.wallNow()), simulationSource());
    QTRY_COMPARE(recorder.status().fault, RecordingFault::newerFormat);
    recorder.close();
    QCOMPARE(queryScalar(dbPath(dir.path()), "PRAGMA user_version").toInt(), 7);
    // The file held only a version number, so a single table here would mean that the recorder had
    // set up its schema before looking at the version.
    QCOMPARE(queryScalar(dbPath(dir.path()), "SELECT count(*) FROM sqlite_master").toInt(), 0);
    QVERIFY(!RecordingReader(dir.path()).isUsable());
}

void RecordingStoreTest::statusMessages()
{
    const AppLocalizations english(QLocale(QLocale::English));
    // The fields are set one after another and never cleared, so the last check also shows that a
    // fault message replaces the notes on the moved file and the dropped readings.
    RecordingStatus status;
    QVERIFY(recordingStatusMessage(status, english).isEmpty());
    status.movedAsideFile = "recordings.corrupt-20261214T085000.sqlite";
    QVERIFY(recordingStatusMessage(status, english).contains(status.movedAsideFile));
    status.droppedReadings = 3;
    QVERIFY(recordingStatusMessage(status, english).contains("3 readings"));
    status.fault = RecordingFault::other;
    status.faultDetail = "disk I/O error";
    // The database's words are for the tooltip and the log, not for the carer.
    QCOMPARE(recordingStatusMessage(status, english), english.text("recording_fault_unexpected"));
}

void RecordingStoreTest::sessionRowLagsButReadersCountEveryReading()
{
    QTemporaryDir dir;
    RecordingSettings settings = settingsFor(dir.path());
    // The session row is rewritten only every ten commits, which saves writes but leaves its count
    // behind between updates. This test drives the writer directly to control what goes into each
    // commit.
    settings.sessionRowEveryCommits = 10;
    const Timestamp start(std::chrono::seconds(1'765'000'000));
    RecordingWriter writer(settings, start);
    QSignalSpy committed(&writer, &RecordingWriter::batchCommitted);
    writer.startSession(QStringLiteral("ws://127.0.0.1:1"), false);
    const QString path = dbPath(dir.path());
    auto rowCount = [&] {
        return queryScalar(path, QStringLiteral("SELECT reading_count FROM sessions")).toLongLong();
    };
    constexpr qint64 count = 25;
    qint64 lastTime = 0;
    for (qint64 n = 0; n < count; ++n) {
        const Timestamp at = start + std::chrono::microseconds(n * 200'000);
        lastTime = toMicroseconds(at);
        // Each push waits for its commit before the next, so 25 readings make 25 commits. The
        // signal's first argument is the running total, n + 1.
        QVERIFY(writer.pushReading(sampleReading(int(n), at)));
        // One reading per commit.
        QTRY_VERIFY(!committed.isEmpty() && committed.last().at(0).toLongLong() == n + 1);
        // The row is written with the session's first commit, then every tenth.
        if (n == 0)
            QCOMPARE(rowCount(), 1);
    }
    // Between two of its updates the row lags; a reader still has every committed reading.
    QVERIFY2(rowCount() < count, qPrintable(QString::number(rowCount())));
    {
        RecordingReader reader(dir.path());
        // value(0) gives an empty SessionInfo if there is no session, so the test fails on the
        // comparison below instead of crashing.
        const SessionInfo session = reader.sessions().value(0);
        QCOMPARE(session.readingCount, count);
        // The end time comes from the last committed reading too, not just the count, although the
        // row has not caught up with either.
        QCOMPARE(toMicroseconds(session.end), lastTime);
        QCOMPARE(reader.session(session.id)->readingCount, count);
    }
    // Ended: the row itself is exact.
    writer.endSession(QStringLiteral("closed"));
    // Stopping the writer lets it carry out the request to end the session, so the row is read
    // only after that.
    writer.stop();
    QCOMPARE(rowCount(), count);
    QCOMPARE(queryScalar(path, QStringLiteral("SELECT end_us FROM sessions")).toLongLong(), lastTime);
}

// Starts an event loop without a display, which the queued signals and timers need. The moc
// include below is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(RecordingStoreTest)
#include "recording_store_test.moc"
