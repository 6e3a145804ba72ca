// The care view-model on the manual clock: the countdown ticks without readings, alerts and their
// sound follow the levels, and acknowledging silences one level only.

#include "controller_test_support.h"
#include "viewmodels/care_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

namespace {

MatReading lyingOnTheBack()
{
    QList<int> pressures(MatReading::pressureCellCount, 1200);
    for (int i = 0; i < 16; ++i)
        pressures[i] = 3000;
    return MatReading(pressures, QList<double>(6, 36.0), QList<bool>(6, true), Timestamp{}, false);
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

QTEST_GUILESS_MAIN(CareControllerTest)
#include "care_controller_test.moc"
