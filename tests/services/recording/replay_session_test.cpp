// A recorded session seen at any moment shows what the live dashboard showed then: the reading,
// the history (exactly as the live history service had it), the streak, the posture, the
// freshness and the care countdown rebuilt from the recorded care events.

#include "replay_fixtures.h"

#include "services/recording/replay_session.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::chrono::microseconds)

namespace {

// What a live dashboard fed the recorded readings up to `at` had.
struct LiveState
{
    std::optional<MatReading> reading;
    SensorHistoryService history;
    int streak = 0;
};

// Walks the readings in time order and stops at the first one later than `at`, so the list has to
// be sorted; a reading exactly at `at` still counts. It starts from an empty history and leaves no
// earlier reading out, because what the history keeps depends on the readings before.
LiveState liveAt(const QList<MatReading> &readings, Timestamp at)
{
    LiveState live;
    for (const MatReading &reading : readings) {
        if (reading.timestamp() > at)
            break;
        live.history.record(reading);
        // Counts the readings in a row with at least one high-pressure point; a reading without
        // one puts it back to 0. The fixture's first seven readings (n 0 to 6) hold a cell of
        // 3900, so the streak reaches 7 there and falls to 0 at n = 7. The count stops at 999.
        live.streak = reading.highPressurePointCount() == 0 ? 0 : std::min(live.streak + 1, 999);
        live.reading = reading;
    }
    return live;
}

// Pressure times first, temperature times after them, in one list: comparing two such lists shows
// a difference in which readings either history kept, and in their order.
QList<Timestamp> entryTimes(const SensorHistoryService &history)
{
    QList<Timestamp> times;
    for (const PressureHistoryEntry &entry : history.pressureHistory())
        times.append(entry.timestamp());
    for (const TemperatureHistoryEntry &entry : history.temperatureHistory())
        times.append(entry.timestamp());
    return times;
}

} // namespace

class ReplaySessionTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void momentMatchesLive_data();
    void momentMatchesLive();
    void playingForwardReadsEachReadingOnce();
    void careAtPosition_data();
    void careAtPosition();
    void zoneRunsOlderThanTheWindow();
    void marks();
    void openFailures();

private:
    QTemporaryDir m_dir;
    ReplayFixture m_fixture;
    // Gives each caller a separate session on the shared recording. On failure the error code goes
    // to the log and the result is null, hence the QVERIFY after each call.
    std::unique_ptr<ReplaySession> open() const
    {
        ReplayOpenError error {};
        auto session = ReplaySession::open(m_dir.path(), m_fixture.sessionId, {}, &error);
        if (!session)
            qWarning() << "open failed" << int(error);
        return session;
    }
};

// Qt Test runs this once before the tests and does not run them if a check here fails. write()
// appends to the fixture's readings, so a second call on the same object would double them.
void ReplaySessionTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture.write(m_dir.path());
    QVERIFY(m_fixture.sessionId > 0);
}

// `current` says whether the data still counts as current at that moment. The rows around the gap
// follow the fixture: the last reading before it is at 24:59.817, the link is lost at 25:02 and
// back at 25:19, and readings resume at 25:20.071. At 25:01.5 the reading is 1.683 s old with the
// link up and is current; at 25:03 and 25:06 it is not.
void ReplaySessionTest::momentMatchesLive_data()
{
    QTest::addColumn<microseconds>("offset");
    QTest::addColumn<bool>("current");
    QTest::newRow("start") << microseconds(0) << true;
    QTest::newRow("half a second") << microseconds(500ms) << true;
    QTest::newRow("a minute") << microseconds(65s + 317ms) << true;
    QTest::newRow("history not yet full") << microseconds(10min + 3s) << true;
    QTest::newRow("1.5 s into the gap") << microseconds(25min + 1500ms) << true;
    QTest::newRow("link lost in the gap") << microseconds(25min + 3s) << false;
    QTest::newRow("6 s into the gap") << microseconds(25min + 6s) << false;
    QTest::newRow("just after the gap") << microseconds(25min + 21s) << true;
    QTest::newRow("full 30 minutes") << microseconds(31min + 700ms) << true;
    // The last reading is at 39:59.845, as the next would fall at 40:00.010, past the fixture's
    // length. This offset of 39:59.900 is therefore already cut back to the last reading, like the
    // three hours below.
    QTest::newRow("near the end") << microseconds(39min + 59s + 900ms) << true;
    QTest::newRow("past the end is the end") << microseconds(3h) << true;
}

void ReplaySessionTest::momentMatchesLive()
{
    QFETCH(microseconds, offset);
    QFETCH(bool, current);
    // The replay has to stop at the last reading, so the expected moment is cut back the same way.
    // The fixture's first reading falls exactly on start(), so even offset 0 finds one and
    // `live.reading` is set in each row.
    const Timestamp at = std::min(ReplayFixture::start() + offset, m_fixture.readings.last().timestamp());
    const LiveState live = liveAt(m_fixture.readings, at);

    std::unique_ptr<ReplaySession> sought = open();
    QVERIFY(sought);
    QVERIFY(sought->seek(ReplayFixture::start() + offset));
    // Reaching the moment by playing gives the same as seeking it.
    std::unique_ptr<ReplaySession> played = open();
    QVERIFY(played);
    // Steps of 7.13 s pass over some 35 readings at a time, and the history has to take in each of
    // them, not just the one shown at the step. The last call lands on `at` itself, which the
    // steps need not hit.
    for (Timestamp t = played->info().start; t < at; t += 7s + 130ms)
        QVERIFY(played->advanceTo(t));
    QVERIFY(played->advanceTo(at));

    for (ReplaySession *session : {sought.get(), played.get()}) {
        QCOMPARE(toMicroseconds(session->position()) - toMicroseconds(ReplayFixture::start()), toMicroseconds(at) - toMicroseconds(ReplayFixture::start()));
        QVERIFY(session->reading());
        QCOMPARE(session->reading()->timestamp(), live.reading->timestamp());
        QCOMPARE(session->reading()->pressures(), live.reading->pressures());
        QCOMPARE(entryTimes(session->history()), entryTimes(live.history));
        for (HistoryWindow window : {HistoryWindow::fiveMinutes, HistoryWindow::tenMinutes,
                                     HistoryWindow::fifteenMinutes})
            QVERIFY(session->history().summarize(window) == live.history.summarize(window));
        QCOMPARE(session->highPressureStreak(), live.streak);
        QCOMPARE(session->hasCurrentData(), current);
    }
}

void ReplaySessionTest::playingForwardReadsEachReadingOnce()
{
    std::unique_ptr<ReplaySession> session = open();
    QVERIFY(session);
    const qint64 atOpen = session->readingsDecoded();
    QCOMPARE(atOpen, 1);
    const Timestamp end = ReplayFixture::start() + 5min;
    // The readings are 165 or 262 ms apart, so a step of 120 ms brings at most one new reading and
    // sometimes none. Five minutes are exactly 2500 steps, so the last one lands on `end`, and the
    // 1500 readings up to there (n 0 to 1499) have to be decoded once each, the one from opening
    // included.
    for (Timestamp t = ReplayFixture::start(); t <= end; t += 120ms)
        QVERIFY(session->advanceTo(t));
    const auto shown = std::count_if(m_fixture.readings.begin(), m_fixture.readings.end(),
                                     [end](const MatReading &r) { return r.timestamp() <= end; });
    QCOMPARE(session->readingsDecoded(), qint64(shown));
}

// The figures come from the fixture's events. `elapsed` runs from the session's start until a turn
// restarts it: at 1950 s it is 50 s after the detected turn at 1900 s; at 2150 s it is 150 s after
// the press at 2000 s, even though that press was marked as not confirmed at 2121 s. `careEvents`
// leaves out posture and connection events, so the total stays 7 after the posture change at 2200
// s.
void ReplaySessionTest::careAtPosition_data()
{
    QTest::addColumn<seconds>("offset");
    QTest::addColumn<PatientPostureMode>("posture");
    QTest::addColumn<CareState>("state");
    QTest::addColumn<seconds>("elapsed");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<int>("turnSource"); // -1 none, else LastTurn::Source
    QTest::addColumn<int>("confirmation");
    QTest::addColumn<int>("careEvents");

    const int none = -1;
    const int detected = int(LastTurn::Source::detected);
    const int logged = int(LastTurn::Source::logged);
    const int confirmed = int(LastTurn::Confirmation::confirmed);
    const int pending = int(LastTurn::Confirmation::pending);
    const int notConfirmed = int(LastTurn::Confirmation::notConfirmed);
    // Before any posture change the posture is the opposite of the first change (only changes
    // are recorded); before any state change the state follows the countdown.
    QTest::newRow("before anything") << 30s << PatientPostureMode::supine << CareState::onSchedule
                                     << 30s << false << none << 0 << 0;
    QTest::newRow("due soon") << 1400s << PatientPostureMode::seated << CareState::dueSoon << 1400s
                              << false << none << 0 << 1;
    QTest::newRow("overdue, acknowledged")
        << 1840s << PatientPostureMode::seated << CareState::overdue << 1840s << true << none << 0
        << 3;
    QTest::newRow("after a detected turn")
        << 1950s << PatientPostureMode::seated << CareState::onSchedule << 50s << false
        << detected << confirmed << 5;
    QTest::newRow("logged, waiting") << 2050s << PatientPostureMode::seated
                                     << CareState::onSchedule << 50s << false << logged << pending
                                     << 6;
    QTest::newRow("logged, not confirmed")
        << 2150s << PatientPostureMode::seated << CareState::onSchedule << 150s << false << logged
        << notConfirmed << 7;
    QTest::newRow("back to supine") << 2250s << PatientPostureMode::supine
                                    << CareState::onSchedule << 250s << false << logged
                                    << notConfirmed << 7;
}

void ReplaySessionTest::careAtPosition()
{
    QFETCH(seconds, offset);
    QFETCH(PatientPostureMode, posture);
    QFETCH(CareState, state);
    QFETCH(seconds, elapsed);
    QFETCH(bool, acknowledged);
    QFETCH(int, turnSource);
    QFETCH(int, confirmation);
    QFETCH(int, careEvents);

    std::unique_ptr<ReplaySession> session = open();
    QVERIFY(session);
    QVERIFY(session->seek(ReplayFixture::start() + offset));
    QCOMPARE(session->postureMode(), posture);
    const CareStatus status = session->careStatus();
    QCOMPARE(status.mode, posture);
    QCOMPARE(status.state, state);
    QCOMPARE(status.elapsed, elapsed);
    QCOMPARE(status.interval, RepositionSettings().interval(posture));
    // Goes below zero once the turn is overdue: with the seated interval of 30 minutes, 1840 s
    // elapsed leaves 1800 - 1840 = -40 s.
    QCOMPARE(status.remaining, duration_cast<seconds>(status.interval) - elapsed);
    QCOMPARE(status.acknowledged, acknowledged);
    QCOMPARE(status.lastTurn.has_value(), turnSource != -1);
    if (status.lastTurn) {
        QCOMPARE(int(status.lastTurn->source), turnSource);
        QCOMPARE(int(status.lastTurn->confirmation), confirmation);
        if (status.lastTurn->source == LastTurn::Source::detected)
            QCOMPARE(status.lastTurn->zone, std::optional(CareZone::leftMiddle));
    }
    const std::deque<CareEvent> events = session->careEvents();
    QCOMPARE(int(events.size()), careEvents);
    for (const CareEvent &event : events)
        QVERIFY(event.time <= session->position());
}

void ReplaySessionTest::zoneRunsOlderThanTheWindow()
{
    std::unique_ptr<ReplaySession> session = open();
    QVERIFY(session);
    // Everything since the start is seen: every time under pressure is exact.
    QVERIFY(session->seek(ReplayFixture::start() + 10min));
    for (const ZoneStatus &zone : session->careStatus().zones)
        QVERIFY(!zone.startUnknown);
    // Only the last 30 minutes are read: a run as long as that may be longer.
    QVERIFY(session->seek(ReplayFixture::start() + 39min));
    int unknown = 0;
    for (const ZoneStatus &zone : session->careStatus().zones) {
        // Lying down at 39 minutes: a relief must hold a minute, so a run that began in the first
        // minute of the 30 seen may be older.
        QCOMPARE(zone.startUnknown, zone.underPressure && zone.timeAtPressure >= 29min + 1s);
        unknown += zone.startUnknown;
    }
    // Without one such zone the comparison above could hold with every flag false and show
    // nothing.
    QVERIFY(unknown > 0);
}

// Marks follow the order of the events, also within one second: the turn at 1900 s stands before
// the state change of the same time. The change to overdue becomes a careAlert, the other state
// changes are plain care marks, and the language change at 2300 s gives none.
void ReplaySessionTest::marks()
{
    std::unique_ptr<ReplaySession> session = open();
    QVERIFY(session);
    QList<std::pair<seconds, ReplayMarkKind>> marks;
    for (const ReplayMark &mark : session->marks())
        marks.append({duration_cast<seconds>(mark.time - ReplayFixture::start()), mark.kind});
    using K = ReplayMarkKind;
    const QList<std::pair<seconds, ReplayMarkKind>> expected {
        {60s, K::posture},          {1350s, K::care},  {1502s, K::connectionLost},
        {1519s, K::connectionBack}, {1801s, K::careAlert}, {1830s, K::care},
        {1900s, K::turn},           {1900s, K::care},  {2000s, K::turn},
        {2121s, K::care},           {2200s, K::posture}};
    QCOMPARE(marks, expected);
}

// One `error` serves both calls; as the expected values differ, a value left from the first cannot
// satisfy the second check. The recording holds a single session, so its number plus 41 belongs to
// none.
void ReplaySessionTest::openFailures()
{
    ReplayOpenError error {};
    QVERIFY(!ReplaySession::open(m_dir.path(), m_fixture.sessionId + 41, {}, &error));
    QCOMPARE(error, ReplayOpenError::unknownSession);
    QTemporaryDir empty;
    QVERIFY(!ReplaySession::open(empty.path(), 1, {}, &error));
    QCOMPARE(error, ReplayOpenError::noRecordings);
    QCOMPARE(replayOpenErrorKey(ReplayOpenError::unknownSession),
             QStringLiteral("replay_error_unknown_session"));
}

QTEST_GUILESS_MAIN(ReplaySessionTest)
#include "replay_session_test.moc"
