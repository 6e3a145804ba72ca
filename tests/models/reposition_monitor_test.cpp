// The repositioning model on virtual time with scripted readings: what counts as a turn, how the
// countdown moves between its states, and the event list a carer's shift leaves behind.

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"

#include <QTest>

using namespace std::chrono;

namespace {

using ZoneValues = std::array<int, careZoneCount>;
// Positions held one after the other, each for a number of seconds.
using Script = QList<std::pair<ZoneValues, int>>;

// Every cell of a zone carries the zone's value. The skin sensors read 36 °C under a person and
// 24 °C (the room) when every zone is empty, unless `skin` says otherwise.
MatReading mat(const ZoneValues &zones, bool simulated = false,
               std::optional<double> skin = std::nullopt)
{
    QList<int> pressures(MatReading::pressureCellCount);
    for (int i = 0; i < MatReading::pressureCellCount; ++i)
        pressures[i] = zones[std::size_t(careZoneOfCell(i))];
    const bool nobody = std::ranges::all_of(zones, [](int v) { return v == 0; });
    const double temperature = skin.value_or(nobody ? 24.0 : 36.0);
    return MatReading(pressures, QList<double>(6, temperature), QList<bool>(6, true), Timestamp{},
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
    case CareEvent::Kind::loggedCarerConfirmed:
        return text + QStringLiteral("carer confirmed %1").arg(clockText(*e.reference));
    case CareEvent::Kind::loggedUndone:
        return text + QStringLiteral("undone %1").arg(clockText(*e.reference));
    case CareEvent::Kind::alertReminder:
        return text + QStringLiteral("reminder ") + stateName(e.state);
    case CareEvent::Kind::checkMat:
        return text + QStringLiteral("check the mat");
    case CareEvent::Kind::shortRelief:
        return text
               + QStringLiteral("short relief %1 %2 s, countdown from %3")
                     .arg(zoneName(e.zone))
                     .arg(e.relief.count())
                     .arg(clockText(*e.countdownFrom));
    case CareEvent::Kind::note:
        return text + QStringLiteral("note ") + e.note;
    case CareEvent::Kind::stationAcknowledged:
        return text + QStringLiteral("station acknowledged ") + stateName(e.state) + u' '
               + e.note;
    case CareEvent::Kind::intervalChanged:
        return text
               + QStringLiteral("interval %1 %2 -> %3")
                     .arg(e.mode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                               : QStringLiteral("supine"))
                     .arg(e.previousInterval.count())
                     .arg(e.interval.count());
    case CareEvent::Kind::skinCheck:
        return text + (e.reddened ? QStringLiteral("reddened ") : QStringLiteral("cleared "))
               + skinSiteName(e.site.value_or(SkinSite::sacrum));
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

    void hold(const ZoneValues &zones, seconds length, bool simulated = false,
              std::optional<double> skin = std::nullopt)
    {
        const MatReading reading = mat(zones, simulated, skin);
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
    void nextSideSuggestion_data();
    void nextSideSuggestion();
    void zonesFollowThePostureZoneBands();
    void intervalSettings_data();
    void intervalSettings();
    void referenceCases_data();
    void referenceCases();
    void turnsSayFromWhichPositionToWhich();
    void reliefMustLastTheHold_data();
    void reliefMustLastTheHold();
    void zoneTimeAtPressureSurvivesAWiggle();
    void emptyMatForTheHoldCountsAndPauses_data();
    void emptyMatForTheHoldCountsAndPauses();
    void emptyMatNeedsLoadAndCoolSkin_data();
    void emptyMatNeedsLoadAndCoolSkin();
    void reliefThatCounts_data();
    void reliefThatCounts();
    void loggedTurnConfirmation_data();
    void loggedTurnConfirmation();
    void unconfirmedTurnSecondStepAndUndo_data();
    void unconfirmedTurnSecondStepAndUndo();
    void alertScheduleOverANight_data();
    void alertScheduleOverANight();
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

void RepositionMonitorTest::referenceCases_data()
{
    QTest::addColumn<PatientPostureMode>("mode");
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("turns"); // what the nurse counted

    const auto supine = PatientPostureMode::supine;
    // On a side the hip carries 3300; back on the back it still carries 1900.
    const ZoneValues back{3000, 1900, 1900, 1200, 1200};
    const ZoneValues left{300, 3300, 100, 2800, 100};
    const ZoneValues right{300, 100, 3300, 100, 2800};
    QTest::newRow("back, left, back, right, back")
        << supine << Script{{back, 150}, {left, 150}, {back, 150}, {right, 150}, {back, 150}} << 4;
    // Sacrum and hip loaded from the same first reading: only the hip moves.
    QTest::newRow("hip shift, sacrum still at 3000")
        << supine
        << Script{{{3000, 2600, 1200, 1200, 1200}, 600}, {{3000, 1200, 2600, 1200, 1200}, 600}}
        << 0;
    QTest::newRow("small shift 3000 -> 2000")
        << supine << Script{{{3000, 1200, 1200, 1200, 1200}, 600}, {{2000, 1200, 1200, 1200, 1200}, 600}}
        << 0;
    QTest::newRow("30-degree tilt")
        << supine << Script{{{3000, 1500, 1500, 1200, 1200}, 600}, {{1600, 2400, 1000, 1800, 800}, 600}}
        << 1;
    QTest::newRow("full turn") << supine << Script{{back, 600}, {left, 600}} << 1;
    QTest::newRow("side to side")
        << supine << Script{{left, 150}, {right, 150}, {left, 150}, {right, 150}} << 3;
    // Sitting on both ischia, then leaning forward: both carry 40 % less for 20 s.
    QTest::newRow("seated 40 % shift")
        << PatientPostureMode::seated
        << Script{{{1500, 3000, 3000, 1800, 1800}, 1500},
                  {{1200, 1800, 1800, 2100, 2100}, 20},
                  {{1500, 3000, 3000, 1800, 1800}, 300}}
        << 1;
}

void RepositionMonitorTest::referenceCases()
{
    QFETCH(PatientPostureMode, mode);
    QFETCH(Script, script);
    QFETCH(int, turns);
    Bed bed(mode);
    for (const auto &[zones, length] : script)
        bed.hold(zones, seconds(length));
    QCOMPARE(bed.detections().size(), turns);
}

void RepositionMonitorTest::turnsSayFromWhichPositionToWhich()
{
    const ZoneValues back{3000, 1900, 1900, 1200, 1200};
    const ZoneValues left{300, 3300, 100, 2800, 100};
    const ZoneValues right{300, 100, 3300, 100, 2800};
    Bed bed;
    for (const ZoneValues &zones : {back, left, back, right, back})
        bed.hold(zones, seconds(150));
    bed.hold(nobody, seconds(61));
    QStringList turns;
    for (const CareEvent &e : bed.monitor.events())
        if (e.kind == CareEvent::Kind::repositioningDetected)
            turns << bodyPositionName(e.fromPosition.value_or(BodyPosition::uncertain))
                         + QStringLiteral(" -> ") + bodyPositionName(*e.toPosition);
    QCOMPARE(turns, (QStringList{"back -> left_side", "left_side -> back", "back -> right_side",
                                 "right_side -> back", "back -> empty"}));
}

void RepositionMonitorTest::nextSideSuggestion_data()
{
    // Steps: "<position>:<seconds>" held (back, left, right, nobody), or "mark:<site>" /
    // "clear:<site>". Expected: "<position> <seconds relieved>", with " since start" when the
    // site carried no load at all since watching began, "none" or "all reddened".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("skinEvents");
    QTest::newRow("on the back: both sides unloaded since the start, the left first")
        << QStringList{"back:600"} << "left_side 600 since start" << QStringList{};
    QTest::newRow("seconds after the start: no measured relief to compare")
        << QStringList{"back:16"} << "left_side 16 since start" << QStringList{};
    QTest::newRow("after the left side: the right, never lain on")
        << QStringList{"back:600", "left:600"} << "right_side 1200 since start" << QStringList{};
    QTest::newRow("after a short time on the left: the right, never lain on, not the left")
        << QStringList{"back:600", "left:120", "back:60"} << "right_side 780 since start"
        << QStringList{};
    QTest::newRow("back, left, back, right: the left, left longest ago")
        << QStringList{"back:600", "left:600", "back:600", "right:600"} << "left_side 1200"
        << QStringList{};
    QTest::newRow("a reddened side is never suggested")
        << QStringList{"back:600", "left:600", "mark:right"} << "back 600"
        << QStringList{"08:20:00 reddened right"};
    QTest::newRow("the only other sites reddened: nothing to suggest")
        << QStringList{"back:600", "mark:left", "mark:right"} << "none"
        << QStringList{"08:10:00 reddened left", "08:10:00 reddened right"};
    QTest::newRow("every site reddened")
        << QStringList{"back:600", "mark:left", "mark:right", "mark:sacrum", "mark:sacrum"}
        << "all reddened"
        << QStringList{"08:10:00 reddened left", "08:10:00 reddened right",
                       "08:10:00 reddened sacrum"};
    QTest::newRow("a cleared mark counts again")
        << QStringList{"back:600", "mark:left", "right:600", "clear:left", "clear:left"}
        << "left_side 1200 since start"
        << QStringList{"08:10:00 reddened left", "08:20:00 cleared left"};
    // Loaded hips count as loaded whatever the rules call the position (here the back).
    QTest::newRow("a loaded zone is never suggested, whatever the position")
        << QStringList{"back:600", "hips:600"} << "none" << QStringList{};
    QTest::newRow("nobody on the mat: no suggestion")
        << QStringList{"back:600", "nobody:400"} << "none" << QStringList{};
}

void RepositionMonitorTest::nextSideSuggestion()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QStringList, skinEvents);
    const ZoneValues hips{300, 2800, 2800, 100, 100};
    Bed bed;
    for (const QString &step : steps) {
        const QString what = step.section(u':', 0, 0);
        const QString value = step.section(u':', 1, 1);
        if (what == QLatin1String("mark") || what == QLatin1String("clear")) {
            bed.monitor.setSkinReddened(*skinSiteNamed(value), what == QLatin1String("mark"),
                                        bed.now);
            continue;
        }
        const ZoneValues &zones = what == QLatin1String("back")   ? onBack
                                  : what == QLatin1String("left")  ? onLeft
                                  : what == QLatin1String("right") ? onRight
                                  : what == QLatin1String("hips")  ? hips
                                                                   : nobody;
        bed.hold(zones, seconds(value.toInt()));
    }
    const CareStatus status = bed.monitor.status(bed.now);
    const QString got = status.allSitesReddened ? QStringLiteral("all reddened")
                        : status.nextSide
                            ? bodyPositionName(status.nextSide->position) + u' '
                                  + QString::number(status.nextSide->relieved.count())
                                  + (status.nextSide->sinceWatchingBegan ? QStringLiteral(" since start")
                                                                         : QString())
                            : QStringLiteral("none");
    QCOMPARE(got, expected);
    QStringList checks;
    for (const CareEvent &e : bed.monitor.events())
        if (e.kind == CareEvent::Kind::skinCheck)
            checks << describe(e);
    // A repeated mark or clear changes nothing and records nothing.
    QCOMPARE(checks, skinEvents);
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
    // Below the sustained level, a drop of 40 % is relief and one just short of it is not (the
    // run still ends there: its clock stops). The first round asked for half the peak.
    QTest::newRow("drop just short of 40 %")
        << supine << ZoneValues{1801, 2800, 100, 100, 100} << 300 << "";
    QTest::newRow("drop of 40 %")
        << supine << ZoneValues{1800, 2800, 100, 100, 100} << 60 << "08:11:00 detected sacral";
    // Lying down a 30 % shift is not relief...
    QTest::newRow("supine, 30 % shift")
        << supine << ZoneValues{2100, 2800, 100, 100, 100} << 300 << "";
    // ...while seated a weight shift of 30 % or more is.
    QTest::newRow("seated, 30 % shift")
        << seated << ZoneValues{2100, 2800, 100, 100, 100} << 15 << "08:10:15 detected sacral";
    QTest::newRow("seated, 25 % shift")
        << seated << ZoneValues{2250, 2800, 100, 100, 100} << 300 << "";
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
    bed.hold({3000, 1200, 1200, 1200, 1200}, minutes(5));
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

void RepositionMonitorTest::emptyMatNeedsLoadAndCoolSkin_data()
{
    QTest::addColumn<int>("loadedMinutes");
    QTest::addColumn<double>("skin"); // every sensor while the cells read empty
    QTest::addColumn<int>("validSensors");
    QTest::addColumn<QStringList>("expected"); // every event but the state changes
    QTest::addColumn<CareState>("state");      // half an hour after the mat emptied
    QTest::addColumn<bool>("checkMat");

    QTest::newRow("somebody lay 10 min, skin sensors cooled")
        << 10 << 24.0 << 6 << QStringList{"08:11:00 detected matEmpty"} << CareState::paused << false;
    QTest::newRow("somebody lay exactly 5 min")
        << 5 << 24.0 << 6 << QStringList{"08:06:00 detected matEmpty"} << CareState::paused << false;
    // Too short to be somebody lying there: nobody to turn, nothing counted, but nothing due.
    QTest::newRow("load for 4 min 59 s") << 0 << 24.0 << 6 << QStringList{} << CareState::paused
                                         << false;
    // Zero cells under warm skin: a failed mat, never "nobody on the mat"; the countdown goes on.
    QTest::newRow("warm skin sensors")
        << 10 << 35.5 << 6 << QStringList{"08:11:00 check the mat"} << CareState::onSchedule
        << true;
    QTest::newRow("only two valid sensors cooled")
        << 10 << 24.0 << 2 << QStringList{"08:11:00 check the mat"} << CareState::onSchedule
        << true;
}

void RepositionMonitorTest::emptyMatNeedsLoadAndCoolSkin()
{
    QFETCH(int, loadedMinutes);
    QFETCH(double, skin);
    QFETCH(int, validSensors);
    QFETCH(QStringList, expected);
    QFETCH(CareState, state);
    QFETCH(bool, checkMat);
    Bed bed;
    if (loadedMinutes > 0)
        bed.hold(onBack, minutes(loadedMinutes));
    else
        bed.hold(onBack, seconds(299));
    QList<bool> valid(6, false);
    for (int i = 0; i < validSensors; ++i)
        valid[i] = true;
    const MatReading empty(QList<int>(MatReading::pressureCellCount, 0), QList<double>(6, skin),
                           valid, Timestamp{}, false);
    const Timestamp emptied = bed.now;
    for (; bed.now < emptied + minutes(30); bed.now += seconds(1))
        bed.monitor.addReading(empty, bed.now);
    QStringList events;
    for (const CareEvent &e : bed.monitor.events())
        if (e.kind != CareEvent::Kind::stateChanged)
            events << describe(e);
    QCOMPARE(events, expected);
    const CareStatus status = bed.monitor.status(bed.now);
    QCOMPARE(status.state, state);
    QCOMPARE(status.checkMat, checkMat);
    // A failed mat relieves nothing: the sacrum's run keeps counting.
    QCOMPARE(status.zones[std::size_t(CareZone::sacral)].underPressure, checkMat);
    if (checkMat)
        QCOMPARE(status.elapsed, duration_cast<seconds>(bed.now - shiftStart));
}

void RepositionMonitorTest::reliefThatCounts_data()
{
    QTest::addColumn<int>("reliefSeconds"); // back on the back between two stays on the left
    QTest::addColumn<int>("minimumMinutes");
    QTest::addColumn<QString>("warning"); // the short relief recorded with the last turn, if any
    QTest::addColumn<int>("remainingSeconds"); // when the mat sees the last turn

    // Two hours on the back, one on the left, back for a while, then onto the left again. A left
    // side that had too little relief keeps the hour it already carried (and the minute of the
    // hold): 2 h - 1 h 1 min are left, not a fresh 2 h.
    QTest::newRow("65 s of relief")
        << 65 << 30 << "11:02:05 short relief leftMiddle 65 s, countdown from 10:01:05" << 3540;
    QTest::newRow("29 min of relief")
        << 29 * 60 << 30 << "11:30:00 short relief leftMiddle 1740 s, countdown from 10:29:00"
        << 3540;
    QTest::newRow("30 min of relief counts") << 30 * 60 << 30 << "" << 7200;
    QTest::newRow("every relief counts when the minimum is 0") << 65 << 0 << "" << 7200;
}

void RepositionMonitorTest::reliefThatCounts()
{
    QFETCH(int, reliefSeconds);
    QFETCH(int, minimumMinutes);
    QFETCH(QString, warning);
    QFETCH(int, remainingSeconds);
    RepositionSettings settings;
    QVERIFY(settings.setMinimumRelief(minutes(minimumMinutes)));
    Bed bed(PatientPostureMode::supine, settings);
    bed.hold(onBack, hours(2));
    bed.hold(onLeft, hours(1));
    bed.hold(onBack, seconds(reliefSeconds));
    bed.hold(onLeft, minutes(1) + seconds(1));
    const Timestamp lastTurn = bed.now - seconds(1);
    QStringList warnings;
    for (const CareEvent &e : bed.monitor.events())
        if (e.kind == CareEvent::Kind::shortRelief)
            warnings << describe(e);
    QCOMPARE(warnings, warning.isEmpty() ? QStringList{} : QStringList{warning});
    QCOMPARE(bed.detections().size(), 3);
    QCOMPARE(bed.detections().last(), clockText(lastTurn) + QStringLiteral(" detected sacral"));
    const CareStatus status = bed.monitor.status(lastTurn);
    QCOMPARE(status.shortRelief.has_value(), !warning.isEmpty());
    QCOMPARE(status.remaining, seconds(remainingSeconds));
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
    // A logged turn restarts the countdown at the log while the mat may still confirm it...
    const CareStatus status = bed.monitor.status(bed.now);
    // ...until it is found unconfirmed: then the countdown runs from the last confirmed turn
    // (here the start), not from the log.
    const bool detectedLater = turnAfterLog == 61;
    const bool neverSeen = turnAfterLog < -1000;
    QCOMPARE(status.elapsed, detectedLater ? seconds(8 * 60 - 1)
                             : neverSeen   ? seconds(40 * 60)
                                           : seconds(10 * 60));
}

void RepositionMonitorTest::unconfirmedTurnSecondStepAndUndo_data()
{
    QTest::addColumn<int>("actionAfterLog"); // seconds
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("expected"); // from the log on, without state changes
    QTest::addColumn<int>("elapsedMinutes");   // at 09:10, the log having been at 09:00
    QTest::addColumn<bool>("unconfirmedChip");

    const QStringList unconfirmed{"09:00:00 logged", "09:02:01 not confirmed 09:00:00"};
    // The mat saw the last turn at 08:31: unconfirmed, the countdown runs from there.
    QTest::newRow("left unconfirmed") << 0 << "" << true << unconfirmed << 39 << true;
    QTest::newRow("carer's second step")
        << 300 << "confirm" << true
        << (QStringList(unconfirmed) << "09:05:00 carer confirmed 09:00:00") << 10 << false;
    QTest::newRow("second step refused while the mat may still confirm")
        << 60 << "confirm" << false << unconfirmed << 39 << true;
    QTest::newRow("undone within 2 min")
        << 90 << "undo" << true << QStringList{"09:00:00 logged", "09:01:30 undone 09:00:00"} << 39
        << false;
    QTest::newRow("undo at the end of the 2 min")
        << 120 << "undo" << true << QStringList{"09:00:00 logged", "09:02:00 undone 09:00:00"}
        << 39 << false;
    QTest::newRow("undo too late") << 121 << "undo" << false << unconfirmed << 39 << true;
}

void RepositionMonitorTest::unconfirmedTurnSecondStepAndUndo()
{
    QFETCH(int, actionAfterLog);
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QStringList, expected);
    QFETCH(int, elapsedMinutes);
    QFETCH(bool, unconfirmedChip);
    Bed bed;
    bed.hold(onBack, minutes(30));
    bed.hold(onLeft, minutes(30)); // seen at 08:31
    const Timestamp logAt = bed.now;
    QCOMPARE(clockText(logAt), QStringLiteral("09:00:00"));
    bed.monitor.logRepositioning(logAt);
    QVERIFY(bed.monitor.status(logAt).undoAvailable);
    // The mat keeps seeing the person on the left: nothing confirms the log.
    while (bed.now < logAt + minutes(10)) {
        if (!action.isEmpty() && bed.now == logAt + seconds(actionAfterLog)) {
            const bool done = action == u"undo" ? bed.monitor.undoLoggedTurn(bed.now)
                                                : bed.monitor.confirmUnseenTurn(bed.now);
            QCOMPARE(done, accepted);
        }
        bed.hold(onLeft, seconds(1));
    }
    QStringList events;
    for (const CareEvent &e : bed.monitor.events())
        if (e.time >= logAt && e.kind != CareEvent::Kind::stateChanged)
            events << describe(e);
    QCOMPARE(events, expected);
    const CareStatus status = bed.monitor.status(bed.now);
    QCOMPARE(status.elapsed, minutes(elapsedMinutes));
    QVERIFY(!status.undoAvailable);
    QVERIFY(status.lastTurn.has_value());
    const bool notConfirmed = status.lastTurn->confirmation == LastTurn::Confirmation::notConfirmed;
    QCOMPARE(notConfirmed, unconfirmedChip);
    // An undone log leaves the turn the mat saw.
    if (action == u"undo" && accepted)
        QCOMPARE(*status.lastTurn, (LastTurn{shiftStart + minutes(31), LastTurn::Source::detected,
                                             CareZone::sacral, LastTurn::Confirmation::confirmed}));
}

void RepositionMonitorTest::alertScheduleOverANight_data()
{
    QTest::addColumn<int>("acknowledgeAtMinute"); // after the start; 0: never
    QTest::addColumn<QList<int>>("silencedAtMinutes"); // sampled: silenced there

    QTest::newRow("never acknowledged") << 0 << QList<int>{};
    // Acknowledged while severely overdue: silent for 15 min only, notified all the same.
    QTest::newRow("acknowledged severely overdue") << 151 << QList<int>{151, 165};
    // A new level is not covered by the acknowledgement of the one before.
    QTest::newRow("acknowledged overdue") << 125 << QList<int>{125, 139};
}

void RepositionMonitorTest::alertScheduleOverANight()
{
    QFETCH(int, acknowledgeAtMinute);
    QFETCH(QList<int>, silencedAtMinutes);
    RepositionMonitor monitor({}, PatientPostureMode::supine, shiftStart);
    QList<int> silenced;
    for (Timestamp t = shiftStart; t <= shiftStart + hours(8); t += seconds(1)) {
        monitor.tick(t);
        const int minute = int(duration_cast<minutes>(t - shiftStart).count());
        const bool wholeMinute = (t - shiftStart) % minutes(1) == seconds(0);
        if (acknowledgeAtMinute > 0 && wholeMinute && minute == acknowledgeAtMinute)
            QVERIFY(monitor.acknowledge(t));
        if (wholeMinute && monitor.status(t).acknowledged)
            silenced << minute;
    }
    // Notified when each level begins, then every 30 min overdue and every 15 min severely
    // overdue, all night, acknowledged or not: 23 notifications in 8 hours.
    QStringList expected{"10:00:01 state dueSoon -> overdue",
                         "10:30:01 state overdue -> severelyOverdue"};
    for (Timestamp t = shiftStart + hours(2) + minutes(45) + seconds(1);
         t <= shiftStart + hours(8); t += minutes(15))
        expected << clockText(t) + QStringLiteral(" reminder severelyOverdue");
    QStringList notifications;
    for (const CareEvent &e : monitor.events())
        if ((e.kind == CareEvent::Kind::stateChanged && isAlertState(e.state))
            || e.kind == CareEvent::Kind::alertReminder)
            notifications << describe(e);
    QCOMPARE(notifications, expected);
    QCOMPARE(notifications.size(), 23);
    // Silenced from the acknowledgement for 15 min (sampled on whole minutes), or until the level
    // changes.
    QList<int> expectedSilence;
    if (!silencedAtMinutes.isEmpty())
        for (int m = silencedAtMinutes.first(); m <= silencedAtMinutes.last(); ++m)
            expectedSilence << m;
    QCOMPARE(silenced, expectedSilence);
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
                                                // Not confirmed: back to the turn at 11:40.
                                                "14:17:01 not confirmed 14:15:00",
                                                "14:17:01 state onSchedule -> severelyOverdue",
                                                "14:30:00 data lost after 14:29:55",
                                                "14:32:01 reminder severelyOverdue",
                                                "14:40:00 data back",
                                                "14:47:01 reminder severelyOverdue",
                                                "15:00:00 posture seated",
                                                "15:02:01 reminder severelyOverdue",
                                                "15:05:15 detected rightMiddle",
                                                "15:05:15 state severelyOverdue -> onSchedule",
                                                "15:10:00 posture supine",
                                                "16:01:00 detected matEmpty",
                                                "16:01:00 state onSchedule -> paused",
                                                "16:30:00 state paused -> onSchedule",
                                                "18:15:00 state onSchedule -> dueSoon",
                                                "18:26:00 detected sacral",
                                                // The left side had 4 min 30 s of relief.
                                                "18:26:00 short relief leftMiddle 270 s, "
                                                "countdown from 18:24:30",
                                                "18:26:00 state dueSoon -> onSchedule",
                                            }));
    const CareStatus end = monitor.status(at(20, 0));
    QCOMPARE(end.lastTurn->time, at(18, 26));
    QCOMPARE(end.remaining, minutes(24) + seconds(30));
}

QTEST_APPLESS_MAIN(RepositionMonitorTest)
#include "reposition_monitor_test.moc"
