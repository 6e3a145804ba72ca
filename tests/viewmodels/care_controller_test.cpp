// The care view-model on the manual clock: the countdown ticks without readings, alerts and their
// sound follow the levels, and acknowledging silences one level only.

#include "controller_test_support.h"
#include "viewmodels/care_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

namespace {

MatReading lyingOnTheBack(bool simulated = false)
{
    QList<int> pressures(MatReading::pressureCellCount, 1200);
    for (int i = 0; i < 16; ++i)
        pressures[i] = 3000;
    return MatReading(pressures, QList<double>(6, 36.0), QList<bool>(6, true), Timestamp{},
                      simulated);
}

// The sacrum relieved, the pelvis band (rows 2-4) loaded instead.
MatReading turnedOffTheSacrum(bool simulated = false)
{
    QList<int> pressures(MatReading::pressureCellCount, 1200);
    for (int i = 0; i < 16; ++i)
        pressures[i] = 300;
    for (int i = 16; i < 40; ++i)
        pressures[i] = 3000;
    return MatReading(pressures, QList<double>(6, 36.0), QList<bool>(6, true), Timestamp{},
                      simulated);
}

// One reading a second for `length`, as a mat sends them.
void feed(CareController &care, ManualClock &clock, const MatReading &reading, seconds length)
{
    for (seconds s{0}; s < length; s += seconds(1)) {
        care.addReading(reading);
        clock.advance(seconds(1));
    }
}


} // namespace

class CareControllerTest final : public QObject
{
    Q_OBJECT

private slots:
    void alertsAndSoundFollowTheLevels_data();
    void alertsAndSoundFollowTheLevels();
    void intervalSelectionIsValidated();
    void readingsReachTheModel();
    void intervalChangesAreLogged();
    void sourceChangeStartsCareAfresh_data();
    void sourceChangeStartsCareAfresh();
    void otherSourceReadingsAreLeftOut();
    void pendingLogIsNotConfirmedAfterTheSimulation();
};

void CareControllerTest::alertsAndSoundFollowTheLevels_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<int>("acknowledgeAt"); // seconds after the start; 0: never
    QTest::addColumn<QList<int>>("cueSeconds"); // seconds after the start
    // Overdue from 2:00:01, severely overdue from 2:30:01 and reminded every 15 min from then;
    // the sound goes with each notification, never every minute.
    QTest::newRow("sound on, never acknowledged")
        << true << 0 << QList<int>{7201, 9001, 9901, 10801};
    // The acknowledgement silences the overdue level only; severely overdue sounds again.
    QTest::newRow("acknowledged once overdue") << true << 7202 << QList<int>{7201, 9001, 9901, 10801};
    // Severely overdue, an acknowledgement silences 15 min: the next reminder is heard.
    QTest::newRow("acknowledged severely overdue") << true << 9002 << QList<int>{7201, 9001, 10801};
    QTest::newRow("sound off") << false << 0 << QList<int>{};
}

void CareControllerTest::alertsAndSoundFollowTheLevels()
{
    QFETCH(bool, soundOn);
    QFETCH(int, acknowledgeAt);
    QFETCH(QList<int>, cueSeconds);
    auto clock = std::make_shared<ManualClock>();
    RepositionSettings settings;
    settings.setAlertSound(soundOn);
    CareController care(clock, settings, PatientPostureMode::supine);
    const Timestamp start = care.now();
    QList<int> cues;
    QList<CareState> alerts;
    QObject::connect(&care, &CareController::soundCue, &care,
                     [&] { cues << int(duration_cast<seconds>(care.now() - start).count()); });
    QObject::connect(&care, &CareController::alertRaised, &care,
                     [&](CareState level) { alerts << level; });
    QSignalSpy changes(&care, &CareController::changed);

    if (acknowledgeAt > 0) {
        clock->advance(seconds(acknowledgeAt));
        care.acknowledge();
        QVERIFY(care.status().acknowledged);
    }
    clock->advance(seconds(11000 - acknowledgeAt));
    QCOMPARE(cues, cueSeconds);
    QCOMPARE(alerts, (QList<CareState>{CareState::overdue, CareState::severelyOverdue,
                                       CareState::severelyOverdue, CareState::severelyOverdue}));
    // The countdown is shown moving every second without any reading.
    QVERIFY(changes.count() >= 11000);
    // Acknowledging never resets the timer.
    QCOMPARE(care.status().elapsed, seconds(11000));
}

void CareControllerTest::intervalSelectionIsValidated()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::seated);
    QSignalSpy saved(&care, &CareController::settingsChanged);
    QVERIFY(!care.setInterval(PatientPostureMode::seated, minutes(50)));
    QVERIFY(
        care.setInterval(PatientPostureMode::seated, minutes(30))); // unchanged: nothing to save
    QCOMPARE(saved.count(), 0);
    QVERIFY(care.setInterval(PatientPostureMode::seated, minutes(45)));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(care.status().interval, minutes(45));
}

void CareControllerTest::readingsReachTheModel()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::supine);
    QList<CareEvent::Kind> kinds;
    QObject::connect(&care, &CareController::eventRecorded, &care,
                     [&](const CareEvent &e) { kinds << e.kind; });
    QVERIFY(care.status().unverified);
    care.addReading(lyingOnTheBack());
    clock->advance(seconds(10));
    QCOMPARE(care.status().zones[0].timeAtPressure, seconds(10));
    QVERIFY(!care.status().unverified);
    care.setDataAvailability(false, care.now());
    care.setPostureMode(PatientPostureMode::seated);
    care.logRepositioning();
    QCOMPARE(kinds,
             (QList<CareEvent::Kind>{CareEvent::Kind::dataLost, CareEvent::Kind::postureModeChanged,
                                     CareEvent::Kind::repositioningLogged}));
    QVERIFY(care.status().unverified);
}

void CareControllerTest::intervalChangesAreLogged()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::supine);
    QList<CareEvent> recorded;
    QObject::connect(&care, &CareController::eventRecorded, &care,
                     [&](const CareEvent &e) { recorded << e; });

    // Start-up takes up the stored plan: nothing changed, nothing logged.
    RepositionSettings stored;
    stored.setInterval(PatientPostureMode::supine, minutes(90));
    care.restoreSettings(stored);
    QVERIFY(recorded.isEmpty());
    // The strip's selector, then the settings window (both intervals at once), then an invalid
    // choice and an unchanged one: each real change once, with its posture, old and new value.
    QVERIFY(care.setInterval(PatientPostureMode::supine, minutes(135)));
    RepositionSettings fromWindow = care.settings();
    fromWindow.setInterval(PatientPostureMode::seated, minutes(45));
    fromWindow.setInterval(PatientPostureMode::supine, minutes(120));
    care.setSettings(fromWindow);
    QVERIFY(!care.setInterval(PatientPostureMode::seated, minutes(50)));
    care.setSettings(fromWindow);
    fromWindow.setAlertSound(false);
    care.setSettings(fromWindow);

    QList<std::tuple<PatientPostureMode, int, int>> changes;
    for (const CareEvent &e : std::as_const(recorded)) {
        QCOMPARE(e.kind, CareEvent::Kind::intervalChanged);
        changes << std::tuple(e.mode, int(e.previousInterval.count()), int(e.interval.count()));
    }
    QCOMPARE(changes, (QList<std::tuple<PatientPostureMode, int, int>>{
                          {PatientPostureMode::supine, 90, 135},
                          {PatientPostureMode::supine, 135, 120},
                          {PatientPostureMode::seated, 30, 45}}));
    QCOMPARE(care.events().size(), std::size_t(3));
}

void CareControllerTest::sourceChangeStartsCareAfresh_data()
{
    QTest::addColumn<bool>("deviceTurnBefore");
    QTest::newRow("device turned before the simulation") << true;
    QTest::newRow("no device turn before the simulation") << false;
}

// Device readings, a detected turn (or none), 70 s of simulation with the pelvis loaded, then the
// device again: nothing of the simulation reaches the device's care, whose countdown resumes from
// the device's own last turn or from the start of watching it.
void CareControllerTest::sourceChangeStartsCareAfresh()
{
    QFETCH(bool, deviceTurnBefore);
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::supine);
    const Timestamp start = care.now();

    feed(care, *clock, lyingOnTheBack(), minutes(10));
    std::optional<LastTurn> deviceTurn;
    if (deviceTurnBefore) {
        // Relief held for a minute is a turn.
        feed(care, *clock, turnedOffTheSacrum(), seconds(62));
        deviceTurn = care.status().lastTurn;
        QVERIFY(deviceTurn && deviceTurn->source == LastTurn::Source::detected);
    } else {
        feed(care, *clock, lyingOnTheBack(), seconds(62));
    }
    const Timestamp deviceIntervalStart = care.status().intervalStart;
    const std::size_t deviceEvents = care.events().size();

    care.setSource(CareSource::simulation);
    QVERIFY(!care.status().lastTurn);
    for (const ZoneStatus &zone : care.status().zones)
        QVERIFY(!zone.underPressure);
    feed(care, *clock, turnedOffTheSacrum(true), seconds(70));
    QVERIFY(care.status().simulated);
    QVERIFY(care.status().zones[std::size_t(CareZone::leftMiddle)].underPressure);
    care.setDataAvailability(false, std::nullopt);
    const std::size_t simulationEnd = care.events().size();

    // Stop: the device is back as a source before any of its readings arrives.
    care.setSource(CareSource::device);
    CareStatus back = care.status();
    QVERIFY(!back.simulated);
    QVERIFY(back.unverified);
    for (const ZoneStatus &zone : back.zones)
        QVERIFY(!zone.underPressure);
    QCOMPARE(back.lastTurn, deviceTurn);
    QCOMPARE(back.intervalStart, deviceIntervalStart);
    QCOMPARE(back.intervalStart, deviceTurnBefore ? deviceTurn->time : start);
    // Its last reading is the device's, before the simulation, not the simulation's.
    QVERIFY(back.noDataSince && *back.noDataSince < care.now() - seconds(70));

    clock->advance(seconds(5));
    feed(care, *clock, turnedOffTheSacrum(), seconds(30));
    back = care.status();
    // The pelvis run counts from the device's return, never from the simulation.
    QCOMPARE(back.zones[std::size_t(CareZone::leftMiddle)].timeAtPressure, seconds(30));
    QCOMPARE(back.elapsed, duration_cast<seconds>(care.now() - deviceIntervalStart));

    // The log names each event's source: the simulation's are marked, the device's never.
    for (std::size_t i = 0; i < care.events().size(); ++i) {
        const bool fromSimulation = i >= deviceEvents && i < simulationEnd;
        QCOMPARE(care.events()[i].simulated, fromSimulation);
    }
    QVERIFY(simulationEnd > deviceEvents);
    // The device's readings coming again are data back, the device's own.
    QCOMPARE(care.events().back().kind, CareEvent::Kind::dataBack);
    QVERIFY(!care.events().back().simulated);
}

void CareControllerTest::otherSourceReadingsAreLeftOut()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::supine);
    // A simulated reading still queued when the simulation stopped is not the patient's.
    feed(care, *clock, lyingOnTheBack(true), seconds(20));
    QVERIFY(care.status().unverified);
    QVERIFY(!care.status().zones[0].underPressure);
    care.setSource(CareSource::simulation);
    feed(care, *clock, lyingOnTheBack(false), seconds(20));
    QVERIFY(care.status().unverified);
    QVERIFY(care.events().empty());
}

// "Repositioned" pressed and the simulation started before the mat could confirm it: the device's
// care resumes with the log not confirmed and the countdown from the last confirmed turn, never
// with a fresh interval nobody saw.
void CareControllerTest::pendingLogIsNotConfirmedAfterTheSimulation()
{
    auto clock = std::make_shared<ManualClock>();
    CareController care(clock, {}, PatientPostureMode::supine);
    const Timestamp start = care.now();
    feed(care, *clock, lyingOnTheBack(), minutes(10));
    care.logRepositioning();
    QCOMPARE(care.status().lastTurn->confirmation, LastTurn::Confirmation::pending);
    feed(care, *clock, lyingOnTheBack(), seconds(30));

    care.setSource(CareSource::simulation);
    feed(care, *clock, lyingOnTheBack(true), seconds(30));
    care.setSource(CareSource::device);
    feed(care, *clock, lyingOnTheBack(), minutes(3));

    const CareStatus back = care.status();
    QVERIFY(back.lastTurn);
    QCOMPARE(back.lastTurn->source, LastTurn::Source::logged);
    QCOMPARE(back.lastTurn->confirmation, LastTurn::Confirmation::notConfirmed);
    QCOMPARE(back.intervalStart, start);
}

QTEST_GUILESS_MAIN(CareControllerTest)
#include "care_controller_test.moc"
