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
    QTest::addColumn<bool>("acknowledgeOverdue");
    QTest::addColumn<QList<int>>("cueSeconds"); // seconds after the start
    // Overdue from 2:00:01, severely overdue from 2:30:01; repeats every minute until acknowledged.
    QList<int> everyMinute;
    for (int s = 7201; s < 9001; s += 60)
        everyMinute << s;
    QTest::newRow("sound on, never acknowledged")
        << true << false << (QList<int>(everyMinute) << 9001 << 9061);
    QTest::newRow("acknowledged once overdue") << true << true << QList<int>{7201, 9001, 9061};
    QTest::newRow("sound off") << false << false << QList<int>{};
}

void CareControllerTest::alertsAndSoundFollowTheLevels()
{
    QFETCH(bool, soundOn);
    QFETCH(bool, acknowledgeOverdue);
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

    clock->advance(seconds(7201) + milliseconds(500));
    if (acknowledgeOverdue)
        care.acknowledge();
    clock->advance(seconds(9100 - 7201));
    QCOMPARE(cues, cueSeconds);
    QCOMPARE(alerts, (QList<CareState>{CareState::overdue, CareState::severelyOverdue}));
    // The countdown is shown moving every second without any reading.
    QVERIFY(changes.count() >= 9100);
    // Acknowledging never resets the timer.
    QCOMPARE(care.status().elapsed, seconds(9100));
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
