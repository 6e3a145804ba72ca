/*
 * Checks how recorded sessions are listed and deleted. The text tests build SessionInfo values by
 * hand and compare the words, the order and the disk space text, without a recording. The main
 * deletion test records two sessions through a real Recorder on a manual clock, waits until the
 * rows are in the database, then deletes either over a separate connection or on the writer's
 * thread while the second session is still being recorded. It closes the recorder before it checks
 * the final counts, since writing runs beside the test.
 */
#include "core/localization/app_localizations.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/session_list.h"

#include "services/recording/recording_fixtures.h"
#include "support/manual_clock.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

RecordingSettings settingsFor(const QString &dir)
{
    RecordingSettings settings;
    settings.dataDir = dir;
    settings.commitInterval = 20ms;
    settings.busyTimeout = 500ms;
    return settings;
}

// The text has no offset, so Qt reads it as local time. rowText expects the same wall time back,
// so the test does not depend on the zone it runs in.
Timestamp localTime(const QString &iso)
{
    return fromMicroseconds(
        QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch() * 1000);
}

qint64 count(const QString &dir, const QString &sql)
{
    return queryScalar(QDir(dir).filePath(recordingFileName()), sql).toLongLong();
}

} // namespace

class SessionListTest final : public QObject
{
    Q_OBJECT

private slots:
    void rowText_data();
    void rowText();
    void newestFirstAndSpace();
    void deleteFinishedRefuseOpen_data();
    void deleteFinishedRefuseOpen();
    void deleteWithoutRecordings();
};

// An empty `endReason` is an open session. `recorderActive` then picks the wording: "Being
// recorded" when this program records, the plain word for open ("Ouverte") when it does not. A
// finished session reads as complete after "closed" and "gap" alike. Losses replace that word, but
// are added after "; " to the words for an open or interrupted session.
void SessionListTest::rowText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("endReason");
    QTest::addColumn<bool>("lossy");
    QTest::addColumn<qint64>("dropped");
    QTest::addColumn<bool>("recorderActive");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("shownSource");
    QTest::addColumn<QString>("status");

    const QString device = QStringLiteral("ws://127.0.0.1:81");
    QTest::newRow("complete device session")
        << "en" << device << qint64(3725) << "closed" << false << qint64(0) << true << "1:02:05"
        << device << "Complete";
    QTest::newRow("simulation is a word, in the language")
        << "es" << "simulation" << qint64(59) << "gap" << false << qint64(0) << true << "0:00:59"
        << "Simulación" << "Completa";
    QTest::newRow("open while this program records")
        << "en" << device << qint64(12 * 3600) << "" << false << qint64(0) << true << "12:00:00"
        << device << "Being recorded";
    QTest::newRow("open, nobody recording here")
        << "fr" << device << qint64(0) << "" << false << qint64(0) << false << "0:00:00" << device
        << "Ouverte";
    QTest::newRow("lossy with a count")
        << "en" << device << qint64(600) << "closed" << true << qint64(42) << true << "0:10:00"
        << device << "Incomplete: 42 readings not recorded";
    // With `lossy` set, a count of 0 means that the number is not known, so the text gives none
    // rather than "0 readings".
    QTest::newRow("lossy after a damaged file, nothing counted")
        << "en" << device << qint64(600) << "closed" << true << qint64(0) << true << "0:10:00"
        << device << "Incomplete: readings missing";
    QTest::newRow("interrupted and lossy, both said")
        << "en" << device << qint64(90) << "interrupted" << true << qint64(3) << true << "0:01:30"
        << device << "Ended unexpectedly; Incomplete: 3 readings not recorded";
    QTest::newRow("open and lossy")
        << "es" << device << qint64(90) << "" << true << qint64(7) << true << "0:01:30" << device
        << "Grabándose; Incompleta: 7 lecturas sin grabar";
}

void SessionListTest::rowText()
{
    QFETCH(QString, language);
    QFETCH(QString, source);
    QFETCH(qint64, seconds);
    QFETCH(QString, endReason);
    QFETCH(bool, lossy);
    QFETCH(qint64, dropped);
    QFETCH(bool, recorderActive);
    QFETCH(QString, duration);
    QFETCH(QString, shownSource);
    QFETCH(QString, status);

    SessionInfo session;
    session.id = 7;
    session.source = source;
    session.simulated = source == simulationSource();
    // At 59 seconds past the minute, the expected 22:04 shows that the start is cut to the minute,
    // not rounded. With 400 ms added to the end, a row of 3725 s lasts 3725.4 s and still shows as
    // 1:02:05.
    session.start = localTime(QStringLiteral("2026-03-01T22:04:59"));
    session.end = session.start + std::chrono::seconds(seconds) + 400ms; // rounds down
    session.readingCount = 12345;
    session.lossy = lossy;
    session.droppedCount = dropped;
    session.endReason = endReason;
    const SessionRowText row
        = sessionRowText(session, recorderActive, AppLocalizations(QLocale(language)));
    QCOMPARE(row.start, QStringLiteral("2026-03-01 22:04"));
    QCOMPARE(row.duration, duration);
    QCOMPARE(row.source, shownSource);
    QCOMPARE(row.readings, QStringLiteral("12345"));
    QCOMPARE(row.status, status);
    QCOMPARE(row.open, endReason.isEmpty());
    QCOMPARE(row.lossy, lossy);
}

void SessionListTest::newestFirstAndSpace()
{
    QList<SessionInfo> sessions(3);
    sessions[0].id = 1;
    sessions[0].start = fromMicroseconds(100);
    sessions[1].id = 2;
    sessions[1].start = fromMicroseconds(300);
    sessions[2].id = 3;
    sessions[2].start = fromMicroseconds(300); // same microsecond: the later id first
    QList<qint64> ids;
    for (const SessionInfo &session : newestFirst(sessions))
        ids << session.id;
    QCOMPARE(ids, (QList<qint64> {3, 2, 1}));

    // Megabytes are shown with one decimal and the language's own decimal sign; zero is written in
    // bytes, not as 0.0 MB.
    QCOMPARE(recordingsSpaceText(1'234'567, AppLocalizations(QLocale(QStringLiteral("en")))),
             QStringLiteral("Recordings use 1.2 MB on disk."));
    QCOMPARE(recordingsSpaceText(1'234'567, AppLocalizations(QLocale(QStringLiteral("es")))),
             QStringLiteral("Las grabaciones ocupan 1,2 MB en el disco."));
    QCOMPARE(recordingsSpaceText(0, AppLocalizations(QLocale(QStringLiteral("en")))),
             QStringLiteral("Recordings use 0 bytes on disk."));
}

void SessionListTest::deleteFinishedRefuseOpen_data()
{
    QTest::addColumn<bool>("throughWriter");
    QTest::newRow("own connection beside the writer") << false;
    QTest::newRow("on the writer's thread") << true;
}

// A finished session goes with its readings and events; the session being recorded is refused and
// the writer, which shares the file, goes on recording into it.
void SessionListTest::deleteFinishedRefuseOpen()
{
    QFETCH(bool, throughWriter);
    QTemporaryDir dir;
    const QString device = QStringLiteral("ws://127.0.0.1:8181");
    ManualClock clock;
    Recorder recorder(settingsFor(dir.path()), clock);
    for (int n = 0; n < 20; ++n) {
        clock.advance(200ms);
        recorder.record(sampleReading(n, clock.wallNow()), device);
        if (n == 5)
            recorder.recordEvent(QStringLiteral("note"), QStringLiteral("first session"));
    }
    // The source decides the session: the 20 readings from the device make the first, and the
    // change to simulated readings ends it and begins the second, which stays open.
    for (int n = 0; n < 10; ++n) {
        clock.advance(200ms);
        recorder.record(sampleReading(n, clock.wallNow(), true), simulationSource());
        if (n == 3)
            recorder.recordEvent(QStringLiteral("note"), QStringLiteral("second session"));
    }
    // Rows are written on the writer's thread, so the test has to wait for them: 20 + 10 readings
    // and one note from each session. Going on sooner could miss some.
    QTRY_COMPARE(count(dir.path(), QStringLiteral("SELECT count(*) FROM readings")), 30);
    QTRY_COMPARE(count(dir.path(), QStringLiteral("SELECT count(*) FROM events")), 2);

    QList<SessionInfo> sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), 2);
    const qint64 finished = sessions[0].id;
    const qint64 open = sessions[1].id;
    QVERIFY(sessions[1].endReason.isEmpty());

    // Deletes in the way the row asks for and returns just the outcome. On the writer's thread the
    // answer comes through a callback, so qWaitFor keeps the event loop running for up to 5 s.
    // That way also records one more reading into the open session per accepted call, whatever the
    // outcome of the deletion.
    auto remove = [&](qint64 id) {
        if (!throughWriter)
            return deleteRecordedSession(dir.path(), id).outcome;
        std::optional<SessionDeletion> result;
        if (!recorder.deleteSession(id, [&result](const SessionDeletion &done) { result = done; }))
            return SessionDeletion::Outcome::failed;
        // Readings keep coming while the writer deletes.
        clock.advance(200ms);
        recorder.record(sampleReading(99, clock.wallNow(), true), simulationSource());
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 5000))
            return SessionDeletion::Outcome::failed;
        return result->outcome;
    };
    // The order matters: the finished session has to go once before a second try can report
    // notFound.
    QCOMPARE(remove(open), SessionDeletion::Outcome::refusedOpen);
    QCOMPARE(remove(finished), SessionDeletion::Outcome::deleted);
    QCOMPARE(remove(finished), SessionDeletion::Outcome::notFound);

    QCOMPARE(count(dir.path(), QStringLiteral("SELECT count(*) FROM readings WHERE session_id = %1")
                                   .arg(finished)),
             0);
    // The notes' texts tell the sessions apart: that of the first has to be gone, and the one
    // event left is that of the second.
    QCOMPARE(count(dir.path(), QStringLiteral("SELECT count(*) FROM events WHERE details = "
                                              "'first session'")),
             0);
    QCOMPARE(count(dir.path(), QStringLiteral("SELECT count(*) FROM events")), 1);
    QCOMPARE(count(dir.path(), QStringLiteral("PRAGMA foreign_key_check")), 0);

    // The writer keeps going: more readings land in the open session, which then ends.
    for (int n = 10; n < 15; ++n) {
        clock.advance(200ms);
        recorder.record(sampleReading(n, clock.wallNow(), true), simulationSource());
    }
    // Closing ends the open session with the reason "closed"; until then its last readings may
    // still be waiting to be written.
    recorder.close();
    QCOMPARE(recorder.status().fault, RecordingFault::none);
    sessions = RecordingReader(dir.path()).sessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].id, open);
    // 10 readings before the deletions and 5 after them make 15. Through the writer, the three
    // remove() calls add one each: 18.
    QCOMPARE(sessions[0].readingCount, throughWriter ? 18 : 15);
    QCOMPARE(sessions[0].endReason, QStringLiteral("closed"));
    QCOMPARE(queryScalar(QDir(dir.path()).filePath(recordingFileName()),
                         QStringLiteral("PRAGMA integrity_check"))
                 .toString(),
             QStringLiteral("ok"));
    // The id that was refused while its session was open can be deleted now that the session has
    // ended.
    QCOMPARE(deleteRecordedSession(dir.path(), open).outcome, SessionDeletion::Outcome::deleted);
    QVERIFY(RecordingReader(dir.path()).sessions().isEmpty());
}

// Asking for a deletion must not leave an empty database behind, which opening a SQLite file for
// writing could create.
void SessionListTest::deleteWithoutRecordings()
{
    QTemporaryDir dir;
    QCOMPARE(deleteRecordedSession(dir.path(), 1).outcome, SessionDeletion::Outcome::notFound);
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(recordingFileName())));
}

QTEST_GUILESS_MAIN(SessionListTest)
#include "session_list_test.moc"
