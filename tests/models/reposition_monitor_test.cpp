// The repositioning model on virtual time with scripted readings: what counts as a turn, how the
// countdown moves between its states, and the event list a carer's shift leaves behind.

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"

#include <QTest>

using namespace std::chrono;

namespace {

using ZoneValues = std::array<int, careZoneCount>;

// Every cell of a zone carries the zone's value.
MatReading mat(const ZoneValues &zones, bool simulated = false)
{
    QList<int> pressures(MatReading::pressureCellCount);
    for (int i = 0; i < MatReading::pressureCellCount; ++i)
        pressures[i] = zones[std::size_t(careZoneOfCell(i))];
    return MatReading(pressures, QList<double>(6, 36.0), QList<bool>(6, true), Timestamp{},
                      simulated);
}

// Lying on the back loads the sacrum; on a side, that side's pelvis and thigh.
const ZoneValues onBack{3000, 1200, 1200, 1200, 1200};
const ZoneValues onLeft{300, 2800, 100, 2800, 100};
const ZoneValues onRight{300, 100, 2800, 100, 2800};
const ZoneValues nobody{0, 0, 0, 0, 0};

const Timestamp shiftStart = Timestamp(seconds(1767254400)); // 08:00:00 UTC

QString stateName(CareState state)
{
    static const char *const names[]
        = {"onSchedule", "dueSoon", "overdue", "severelyOverdue", "paused"};
    return QString::fromLatin1(names[int(state)]);
}

QString zoneName(std::optional<CareZone> zone)
{
    static const char *const names[]
        = {"sacral", "leftMiddle", "rightMiddle", "leftThigh", "rightThigh"};
    return zone ? QString::fromLatin1(names[int(*zone)]) : QStringLiteral("matEmpty");
}

QString clockText(Timestamp at)
{
    const auto s = duration_cast<seconds>(at - shiftStart).count() + 8 * 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// One line per event, with the shift's clock time (the shift starts at 08:00:00).
QString describe(const CareEvent &e)
{
    QString text = clockText(e.time) + u' ';
    switch (e.kind) {
    case CareEvent::Kind::repositioningDetected:
        return text + QStringLiteral("detected ") + zoneName(e.zone);
    case CareEvent::Kind::repositioningLogged:
        return text + QStringLiteral("logged");
    case CareEvent::Kind::loggedConfirmed:
        return text
               + QStringLiteral("confirmed %1 of %2")
                     .arg(zoneName(e.zone), clockText(*e.reference));
    case CareEvent::Kind::loggedNotConfirmed:
        return text + QStringLiteral("not confirmed %1").arg(clockText(*e.reference));
    case CareEvent::Kind::stateChanged:
        return text
               + QStringLiteral("state %1 -> %2")
                     .arg(stateName(e.previousState), stateName(e.state));
    case CareEvent::Kind::alertAcknowledged:
        return text + QStringLiteral("acknowledged ") + stateName(e.state);
    case CareEvent::Kind::postureModeChanged:
        return text
               + (e.mode == PatientPostureMode::seated ? QStringLiteral("posture seated")
                                                       : QStringLiteral("posture supine"));
    case CareEvent::Kind::dataLost:
        return text + QStringLiteral("data lost after %1").arg(clockText(*e.reference));
    case CareEvent::Kind::dataBack:
        return text + QStringLiteral("data back");
    case CareEvent::Kind::note:
        return text + QStringLiteral("note ") + e.note;
    case CareEvent::Kind::intervalChanged:
        return text
               + QStringLiteral("interval %1 %2 -> %3")
                     .arg(e.mode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                               : QStringLiteral("supine"))
                     .arg(e.previousInterval.count())
                     .arg(e.interval.count());
    }
    return text;
}

QStringList describeAll(const std::deque<CareEvent> &events)
{
    QStringList lines;
    for (const CareEvent &e : events)
        lines << describe(e);
    return lines;
}

// A monitor and its virtual time: `hold` feeds one reading a second.
struct Bed
{
    explicit Bed(PatientPostureMode mode = PatientPostureMode::supine,
                 RepositionSettings settings = {})
        : monitor(settings, mode, shiftStart)
    {}

    void hold(const ZoneValues &zones, seconds length, bool simulated = false)
    {
        const MatReading reading = mat(zones, simulated);
        for (seconds s{0}; s < length; ++s) {
            monitor.addReading(reading, now);
            now += seconds(1);
        }
    }
    QStringList detections() const
    {
        QStringList lines;
        for (const CareEvent &e : monitor.events())
            if (e.kind == CareEvent::Kind::repositioningDetected)
                lines << describe(e);
        return lines;
    }

    RepositionMonitor monitor;
    Timestamp now = shiftStart;
};

} // namespace

class RepositionMonitorTest final : public QObject
{
    Q_OBJECT

private slots:
    void zonesFollowThePostureZoneBands();
    void intervalSettings_data();
    void intervalSettings();
    void reliefMustLastTheHold_data();
    void reliefMustLastTheHold();
    void zoneTimeAtPressureSurvivesAWiggle();
    void emptyMatForTheHoldCountsAndPauses_data();
    void emptyMatForTheHoldCountsAndPauses();
    void loggedTurnConfirmation_data();
    void loggedTurnConfirmation();
    void stateBoundaries_data();
    void stateBoundaries();
    void postureChangeKeepsTheElapsedTime();
    void missingDataMarksTheCountdownUnverified();
    void simulatedReadingsAreMarked();
    void acknowledgeSilencesOnlyTheCurrentLevel();
    void eventListIsBounded();
    void twelveHourShift();
};

void RepositionMonitorTest::zonesFollowThePostureZoneBands()
{
    QCOMPARE(careZoneOfCell(15), CareZone::sacral);
    QCOMPARE(careZoneOfCell(19), CareZone::leftMiddle);
    QCOMPARE(careZoneOfCell(20), CareZone::rightMiddle);
    QCOMPARE(careZoneOfCell(59), CareZone::leftThigh);
    QCOMPARE(careZoneOfCell(63), CareZone::rightThigh);
    QCOMPARE(careZoneKey(CareZone::sacral, PatientPostureMode::seated),
             QStringLiteral("zone_sacrum_coccyx"));
    QCOMPARE(careZoneKey(CareZone::rightThigh, PatientPostureMode::supine),
             QStringLiteral("zone_right_posterior_thigh"));
}

void RepositionMonitorTest::intervalSettings_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("shortest") << 15 << true;
    QTest::newRow("longest") << 240 << true;
    QTest::newRow("inside, on a step") << 105 << true;
    QTest::newRow("below the range") << 0 << false;
    QTest::newRow("one step below") << 14 << false;
    QTest::newRow("one step above") << 255 << false;
    QTest::newRow("off the step") << 20 << false;
}

void RepositionMonitorTest::intervalSettings()
{
    QFETCH(int, minutes);
    QFETCH(bool, valid);
    RepositionSettings settings;
    QCOMPARE(settings.interval(PatientPostureMode::supine), std::chrono::minutes(120));
    QCOMPARE(settings.interval(PatientPostureMode::seated), std::chrono::minutes(30));
    QVERIFY(settings.alertSound());
    QCOMPARE(settings.setInterval(PatientPostureMode::seated, std::chrono::minutes(minutes)),
             valid);
    QCOMPARE(settings.interval(PatientPostureMode::seated),
             std::chrono::minutes(valid ? minutes : 30));
    QCOMPARE(settings.interval(PatientPostureMode::supine), std::chrono::minutes(120));
}

void RepositionMonitorTest::reliefMustLastTheHold_data()
{
    QTest::addColumn<PatientPostureMode>("mode");
    QTest::addColumn<ZoneValues>("moved");
    QTest::addColumn<int>("lastRelievedSecond"); // of the relieved readings, one a second
    QTest::addColumn<QString>("detection");      // empty: none

    const auto seated = PatientPostureMode::seated;
    const auto supine = PatientPostureMode::supine;
    QTest::newRow("supine, a wiggle one second short") << supine << onLeft << 59 << "";
    QTest::newRow("supine, exactly the hold")
        << supine << onLeft << 60 << "08:11:00 detected sacral";
    QTest::newRow("seated, a wiggle one second short") << seated << onLeft << 14 << "";
    QTest::newRow("seated, exactly the hold")
        << seated << onLeft << 15 << "08:10:15 detected sacral";
    // Half of the typical peak exactly is not relief yet; just below it is.
    QTest::newRow("dip to half of the peak")
        << supine << ZoneValues{1500, 2800, 100, 100, 100} << 300 << "";
    QTest::newRow("dip below half of the peak")
        << supine << ZoneValues{1499, 2800, 100, 100, 100} << 60 << "08:11:00 detected sacral";
    // Only the zone with the longest run decides: the sacrum stays loaded.
    QTest::newRow("a shorter run relieved")
        << supine << ZoneValues{3000, 100, 100, 100, 100} << 300 << "";
}

void RepositionMonitorTest::reliefMustLastTheHold()
{
    QFETCH(PatientPostureMode, mode);
    QFETCH(ZoneValues, moved);
    QFETCH(int, lastRelievedSecond);
    QFETCH(QString, detection);

    Bed bed(mode);
    // The sacrum first, a side some minutes later: the sacrum has the longest run.
    bed.hold(onBack, minutes(5));
    bed.hold({3000, 2800, 1200, 1200, 1200}, minutes(5));
    bed.hold(moved, seconds(lastRelievedSecond + 1));
    // Back again, for less than a hold: that is not a second turn.
    bed.hold(onBack, seconds(10));
    QCOMPARE(bed.detections(), detection.isEmpty() ? QStringList{} : QStringList{detection});
    const CareStatus status = bed.monitor.status(bed.now);
    QCOMPARE(status.lastTurn.has_value(), !detection.isEmpty());
    // Without a turn the countdown still runs from the start.
    if (detection.isEmpty())
        QCOMPARE(status.elapsed, duration_cast<seconds>(bed.now - shiftStart));
}

void RepositionMonitorTest::zoneTimeAtPressureSurvivesAWiggle()
{
    Bed bed;
    bed.hold(onBack, minutes(10));
    bed.hold(onLeft, seconds(30));
    bed.hold(onBack, seconds(90));
    CareStatus status = bed.monitor.status(bed.now);
    const ZoneStatus &sacral = status.zones[std::size_t(CareZone::sacral)];
    QVERIFY(sacral.underPressure);
    QCOMPARE(sacral.timeAtPressure, seconds(12 * 60));
    QCOMPARE(sacral.peak, 3000);
    QCOMPARE(status.longestZone, CareZone::sacral);
    // The left zones were loaded for 30 s, then relieved: their run ended after the hold.
    QVERIFY(!status.zones[std::size_t(CareZone::leftMiddle)].underPressure);
    QCOMPARE(status.zones[std::size_t(CareZone::leftMiddle)].mean, 1200.0);
    QCOMPARE(bed.detections(), QStringList{});
}

void RepositionMonitorTest::emptyMatForTheHoldCountsAndPauses_data()
{
    QTest::addColumn<int>("emptySeconds"); // empty readings, one a second
    QTest::addColumn<bool>("counts");
    QTest::newRow("one second short of the hold") << 60 << false;
    QTest::newRow("exactly the hold") << 61 << true;
}

void RepositionMonitorTest::emptyMatForTheHoldCountsAndPauses()
{
    QFETCH(int, emptySeconds);
    QFETCH(bool, counts);
    Bed bed;
    bed.hold(onBack, minutes(100));
    bed.hold(nobody, seconds(emptySeconds));
    QCOMPARE(bed.detections(), counts ? QStringList{"09:41:00 detected matEmpty"} : QStringList{});
    QCOMPARE(bed.monitor.status(bed.now).state, counts ? CareState::paused : CareState::onSchedule);
    if (!counts)
        return;
    // Paused: however long nobody is there, nothing becomes due.
    bed.hold(nobody, minutes(200));
    QCOMPARE(bed.monitor.status(bed.now).state, CareState::paused);
    // The first reading with load again starts a new interval at that reading.
    const Timestamp back = bed.now;
    bed.hold({250, 0, 0, 0, 0}, seconds(1));
    const CareStatus status = bed.monitor.status(back + seconds(1));
    QCOMPARE(status.state, CareState::onSchedule);
    QCOMPARE(status.elapsed, seconds(1));
    QCOMPARE(status.remaining, seconds(7199));
}

void RepositionMonitorTest::loggedTurnConfirmation_data()
{
    QTest::addColumn<int>("turnAfterLog"); // seconds from the log to the turn; none below -1000
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("seen within the window")
        << 60 << QStringList{"08:30:00 logged", "08:32:00 confirmed sacral of 08:30:00"};
    QTest::newRow("seen at the window's end")
        << 60 + 0 << QStringList{"08:30:00 logged", "08:32:00 confirmed sacral of 08:30:00"};
    QTest::newRow("seen one second too late")
        << 61
        << QStringList{"08:30:00 logged", "08:32:01 not confirmed 08:30:00",
                       "08:32:01 detected sacral"};
    QTest::newRow("never seen") << -2000
                                << QStringList{"08:30:00 logged",
                                               "08:32:01 not confirmed 08:30:00"};
    // The mat saw the turn before the carer pressed the button.
    QTest::newRow("seen just before the log")
        << -180
        << QStringList{"08:28:00 detected sacral", "08:30:00 logged",
                       "08:30:00 confirmed sacral of 08:30:00"};
}

void RepositionMonitorTest::loggedTurnConfirmation()
{
    QFETCH(int, turnAfterLog);
    QFETCH(QStringList, expected);
    Bed bed;
    const Timestamp logAt = shiftStart + minutes(30);
    // The turn's relief begins `turnAfterLog` after the log and is detected a hold later.
    const std::optional<Timestamp> turnAt
        = turnAfterLog > -1000 ? std::optional(logAt + seconds(turnAfterLog)) : std::nullopt;
    while (bed.now < shiftStart + minutes(40)) {
        if (bed.now == logAt)
            bed.monitor.logRepositioning(bed.now);
        bed.hold(turnAt && bed.now >= *turnAt ? onLeft : onBack, seconds(1));
    }
    QStringList turns;
    for (const CareEvent &e : bed.monitor.events())
        if (e.kind != CareEvent::Kind::stateChanged)
            turns << describe(e);
    QCOMPARE(turns, expected);
    // A logged turn restarts the countdown at the log, whatever the mat says later.
    const CareStatus status = bed.monitor.status(bed.now);
    const bool detectedLater = turnAfterLog == 61;
    QCOMPARE(status.elapsed, detectedLater ? seconds(8 * 60 - 1) : seconds(10 * 60));
}

void RepositionMonitorTest::stateBoundaries_data()
{
    QTest::addColumn<int>("intervalMinutes");
    QTest::addColumn<int>("elapsedSeconds");
    QTest::addColumn<CareState>("state");
    QTest::addColumn<int>("remainingSeconds");

    // 2 h: due soon in the last 15 min, severely overdue after 30 min past due.
    QTest::newRow("2 h, start") << 120 << 0 << CareState::onSchedule << 7200;
    QTest::newRow("2 h, before due soon") << 120 << 6299 << CareState::onSchedule << 901;
    QTest::newRow("2 h, due soon") << 120 << 6300 << CareState::dueSoon << 900;
    QTest::newRow("2 h, due now") << 120 << 7200 << CareState::dueSoon << 0;
    QTest::newRow("2 h, overdue") << 120 << 7201 << CareState::overdue << -1;
    QTest::newRow("2 h, last overdue second") << 120 << 9000 << CareState::overdue << -1800;
    QTest::newRow("2 h, severely overdue") << 120 << 9001 << CareState::severelyOverdue << -1801;
    // 30 min: due soon in the last 7:30, severely overdue after 15 min past due.
    QTest::newRow("30 min, before due soon") << 30 << 1349 << CareState::onSchedule << 451;
    QTest::newRow("30 min, due soon") << 30 << 1350 << CareState::dueSoon << 450;
    QTest::newRow("30 min, due now") << 30 << 1800 << CareState::dueSoon << 0;
    QTest::newRow("30 min, overdue") << 30 << 1801 << CareState::overdue << -1;
    QTest::newRow("30 min, last overdue second") << 30 << 2700 << CareState::overdue << -900;
    QTest::newRow("30 min, severely overdue") << 30 << 2701 << CareState::severelyOverdue << -901;
}

void RepositionMonitorTest::stateBoundaries()
{
    QFETCH(int, intervalMinutes);
    QFETCH(int, elapsedSeconds);
    QFETCH(CareState, state);
    QFETCH(int, remainingSeconds);
    RepositionSettings settings;
    QVERIFY(settings.setInterval(PatientPostureMode::supine, minutes(intervalMinutes)));
    RepositionMonitor monitor(settings, PatientPostureMode::supine, shiftStart);
    // A fraction of a second does not move the countdown to the next state.
    const Timestamp at = shiftStart + seconds(elapsedSeconds) + milliseconds(999);
    const CareStatus status = monitor.status(at);
    QCOMPARE(status.state, state);
    QCOMPARE(status.remaining, seconds(remainingSeconds));
    // Ticking there records the same state as the status shows.
    monitor.tick(at);
    const CareState recorded
        = monitor.events().empty() ? CareState::onSchedule : monitor.events().back().state;
    QCOMPARE(recorded, state);
}

void RepositionMonitorTest::postureChangeKeepsTheElapsedTime()
{
    Bed bed;
    bed.hold(onBack, minutes(40));
    bed.monitor.setPostureMode(PatientPostureMode::seated, bed.now);
    CareStatus status = bed.monitor.status(bed.now);
    QCOMPARE(status.elapsed, minutes(40));
    QCOMPARE(status.interval, minutes(30));
    QCOMPARE(status.state, CareState::overdue);
    QCOMPARE(status.remaining, -minutes(10));
    // The seated hold now applies to a relief: 15 s are enough.
    bed.hold(onLeft, seconds(16));
    QCOMPARE(bed.detections(), QStringList{"08:40:15 detected sacral"});
    bed.monitor.setPostureMode(PatientPostureMode::supine, bed.now);
    status = bed.monitor.status(bed.now);
    QCOMPARE(status.interval, minutes(120));
    QCOMPARE(status.elapsed, seconds(1));
    QStringList changes;
    for (const CareEvent &e : bed.monitor.events())
        changes << describe(e);
    QCOMPARE(changes,
             (QStringList{"08:40:00 posture seated", "08:40:00 state onSchedule -> overdue",
                          "08:40:15 detected sacral", "08:40:15 state overdue -> onSchedule",
                          "08:40:16 posture supine"}));
}

void RepositionMonitorTest::missingDataMarksTheCountdownUnverified()
{
    Bed bed;
    // Before the first reading: counting, unverified, and nothing ever arrived (no "since").
    CareStatus status = bed.monitor.status(shiftStart + minutes(5));
    QVERIFY(status.unverified);
    QCOMPARE(status.noDataSince, std::nullopt);
    QCOMPARE(status.intervalStart, shiftStart);
    QCOMPARE(status.elapsed, minutes(5));

    bed.now = shiftStart + minutes(5);
    bed.hold(onBack, seconds(10));
    QVERIFY(!bed.monitor.status(bed.now).unverified);

    const Timestamp last = bed.now - seconds(1);
    bed.monitor.setDataAvailability(false, last, bed.now + seconds(4));
    // The countdown goes on without data and still reaches its states.
    status = bed.monitor.status(shiftStart + minutes(110));
    QVERIFY(status.unverified);
    QCOMPARE(status.noDataSince, last);
    QCOMPARE(status.state, CareState::dueSoon);
    bed.monitor.tick(shiftStart + minutes(110));
    bed.now = shiftStart + minutes(111);
    bed.hold(onBack, seconds(1));
    QVERIFY(!bed.monitor.status(bed.now).unverified);
    QCOMPARE(describeAll(bed.monitor.events()),
             (QStringList{"08:05:14 data lost after 08:05:09",
                          "09:50:00 state onSchedule -> dueSoon", "09:51:00 data back"}));
}

void RepositionMonitorTest::simulatedReadingsAreMarked()
{
    Bed bed;
    bed.hold(onBack, minutes(5), true);
    bed.hold(onLeft, seconds(61), true);
    QVERIFY(bed.monitor.status(bed.now).simulated);
    QCOMPARE(bed.detections(), QStringList{"08:06:00 detected sacral"});
    QVERIFY(std::all_of(bed.monitor.events().begin(), bed.monitor.events().end(),
                        [](const CareEvent &e) { return e.simulated; }));
    bed.hold(onLeft, seconds(1), false);
    QVERIFY(!bed.monitor.status(bed.now).simulated);
}

void RepositionMonitorTest::acknowledgeSilencesOnlyTheCurrentLevel()
{
    RepositionMonitor monitor({}, PatientPostureMode::supine, shiftStart);
    QVERIFY(!monitor.acknowledge(shiftStart + minutes(119)));
    const Timestamp overdue = shiftStart + minutes(121);
    QVERIFY(monitor.acknowledge(overdue));
    QVERIFY(!monitor.acknowledge(overdue + seconds(1)));
    CareStatus status = monitor.status(overdue + seconds(1));
    QVERIFY(status.acknowledged);
    // It never resets the timer.
    QCOMPARE(status.elapsed, minutes(121) + seconds(1));
    const Timestamp severe = shiftStart + minutes(151);
    monitor.tick(severe);
    status = monitor.status(severe);
    QCOMPARE(status.state, CareState::severelyOverdue);
    QVERIFY(!status.acknowledged);
    QVERIFY(monitor.acknowledge(severe));
    QVERIFY(monitor.status(severe).acknowledged);
    // A new interval starts unacknowledged.
    monitor.logRepositioning(severe + seconds(1));
    QVERIFY(!monitor.status(shiftStart + minutes(300)).acknowledged);
}

void RepositionMonitorTest::eventListIsBounded()
{
    RepositionMonitor monitor({}, PatientPostureMode::supine, shiftStart);
    const int changes = int(RepositionMonitor::eventCapacity) + 10;
    for (int i = 0; i < changes; ++i)
        monitor.setPostureMode(i % 2 == 0 ? PatientPostureMode::seated : PatientPostureMode::supine,
                               shiftStart + milliseconds(i));
    QCOMPARE(monitor.events().size(), RepositionMonitor::eventCapacity);
    QCOMPARE(monitor.eventCount(), quint64(changes));
    // The oldest went first.
    QCOMPARE(monitor.events().front().time, shiftStart + milliseconds(10));
    QCOMPARE(monitor.events().back().time, shiftStart + milliseconds(changes - 1));
}

void RepositionMonitorTest::twelveHourShift()
{
    using namespace std::chrono_literals;
    const auto at = [](int h, int m, int s = 0) {
        return shiftStart + hours(h - 8) + minutes(m) + seconds(s);
    };
    // Where the person lies from each time on; readings every 5 s except during the data gap.
    const QList<std::pair<Timestamp, ZoneValues>> positions{
        {at(8, 0), onBack},   {at(9, 50), onLeft},      {at(11, 40), onRight},
        {at(15, 5), onLeft},  {at(16, 0), nobody},      {at(16, 30), onBack},
        {at(18, 20), onLeft}, {at(18, 20, 30), onBack}, {at(18, 25), onLeft}};
    RepositionMonitor monitor({}, PatientPostureMode::supine, at(8, 0));
    const auto dataGap = [&](Timestamp t) { return t >= at(14, 30) && t < at(14, 40); };

    for (Timestamp t = at(8, 0); t < at(20, 0); t += 1s) {
        if (t == at(11, 40) || t == at(14, 15))
            monitor.logRepositioning(t);
        if (t == at(13, 45))
            QVERIFY(monitor.acknowledge(t));
        if (t == at(14, 30))
            monitor.setDataAvailability(false, at(14, 29, 55), t);
        if (t == at(15, 0))
            monitor.setPostureMode(PatientPostureMode::seated, t);
        if (t == at(15, 10))
            monitor.setPostureMode(PatientPostureMode::supine, t);
        const bool readingDue = (t - at(8, 0)) % 5s == 0s && !dataGap(t);
        if (!readingDue) {
            monitor.tick(t);
            continue;
        }
        ZoneValues zones = onBack;
        for (const auto &[from, values] : positions)
            if (from <= t)
                zones = values;
        monitor.addReading(mat(zones), t);
    }

    QCOMPARE(describeAll(monitor.events()), (QStringList{
                                                "09:45:00 state onSchedule -> dueSoon",
                                                "09:51:00 detected sacral",
                                                "09:51:00 state dueSoon -> onSchedule",
                                                "11:36:00 state onSchedule -> dueSoon",
                                                "11:40:00 logged",
                                                "11:40:00 state dueSoon -> onSchedule",
                                                "11:41:00 confirmed leftMiddle of 11:40:00",
                                                "13:25:00 state onSchedule -> dueSoon",
                                                "13:40:01 state dueSoon -> overdue",
                                                "13:45:00 acknowledged overdue",
                                                "14:10:01 state overdue -> severelyOverdue",
                                                "14:15:00 logged",
                                                "14:15:00 state severelyOverdue -> onSchedule",
                                                "14:17:01 not confirmed 14:15:00",
                                                "14:30:00 data lost after 14:29:55",
                                                "14:40:00 data back",
                                                "15:00:00 posture seated",
                                                "15:00:00 state onSchedule -> overdue",
                                                "15:00:01 state overdue -> severelyOverdue",
                                                "15:05:15 detected rightMiddle",
                                                "15:05:15 state severelyOverdue -> onSchedule",
                                                "15:10:00 posture supine",
                                                "16:01:00 detected matEmpty",
                                                "16:01:00 state onSchedule -> paused",
                                                "16:30:00 state paused -> onSchedule",
                                                "18:15:00 state onSchedule -> dueSoon",
                                                "18:26:00 detected sacral",
                                                "18:26:00 state dueSoon -> onSchedule",
                                            }));
    const CareStatus end = monitor.status(at(20, 0));
    QCOMPARE(end.lastTurn->time, at(18, 26));
    QCOMPARE(end.remaining, minutes(26));
}

QTEST_APPLESS_MAIN(RepositionMonitorTest)
#include "reposition_monitor_test.moc"
