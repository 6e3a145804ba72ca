// The repositioning model against the device emulator's care scenarios: by design (every sample,
// on virtual time) and end to end (the emulator as a separate process on loopback, readings over a
// real WebSocket into the dashboard's controller and on into the model on the wall clock).

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "scenario.h"
#include "telemetry_message.h"
#include "tools/device_emulator_process.h"
#include "viewmodels/dashboard_controller.h"

#include <QFileInfo>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono;

namespace {

constexpr int eventTimeoutMs = 30000;

// Where a reading puts the person, told by the zone the scenario loads (independently of the
// model's position rules).
QString positionOf(const MatReading &reading)
{
    std::array<int, careZoneCount> peaks{};
    for (int i = 0; i < MatReading::pressureCellCount; ++i) {
        auto &peak = peaks[std::size_t(careZoneOfCell(i))];
        peak = std::max(peak, reading.pressures()[i]);
    }
    if (peaks[std::size_t(CareZone::leftMiddle)] >= RepositionMonitor::sustainedLoadLevel)
        return QStringLiteral("left_side");
    if (peaks[std::size_t(CareZone::rightMiddle)] >= RepositionMonitor::sustainedLoadLevel)
        return QStringLiteral("right_side");
    return QStringLiteral("back");
}

QString move(const CareEvent &e)
{
    return bodyPositionName(e.fromPosition.value_or(BodyPosition::uncertain))
           + QStringLiteral(" -> ") + bodyPositionName(e.toPosition.value_or(BodyPosition::uncertain));
}

MatReading sampleReading(Scenario scenario, double seconds, double turnEvery)
{
    const MatSample sample = scenarioSample(scenario, seconds, turnEvery);
    return MatReading(sample.pressures, sample.temperatures, sample.ntcValid, Timestamp{}, false);
}

Timestamp virtualTime(double seconds)
{
    return Timestamp(microseconds(llround(seconds * 1e6)));
}

} // namespace

class CareTurningE2eTest final : public QObject
{
    Q_OBJECT

private slots:
    void turningSamplesShowEachTurnToTheModel();
    void tiltsAndSeatedShiftsAreSeen_data();
    void tiltsAndSeatedShiftsAreSeen();
    void stillSamplesNeverTurn();
    void eachTurnOverTheLinkIsDetectedWithinHoldPlusTwoSeconds();
};

void CareTurningE2eTest::turningSamplesShowEachTurnToTheModel()
{
    // --turn-every 150 with the default hold, five readings a second: back, left side, back,
    // right side, back.
    RepositionMonitor monitor({}, PatientPostureMode::supine, virtualTime(0));
    for (int step = 0; step < 5 * 750; ++step) {
        const double seconds = step * 0.2;
        monitor.addReading(sampleReading(Scenario::turning, seconds, 150.0), virtualTime(seconds));
    }
    QStringList detections;
    for (const CareEvent &e : monitor.events())
        if (e.kind == CareEvent::Kind::repositioningDetected)
            detections << QStringLiteral("%1 s zone %2: %3")
                              .arg(duration_cast<milliseconds>(e.time.time_since_epoch()).count()
                                   / 1000.0)
                              .arg(int(*e.zone))
                              .arg(move(e));
    // Each turn is seen exactly one hold (60 s) after it, the turns back onto the back included:
    // the sacrum relieved, then the hip lain on.
    QCOMPARE(detections, (QStringList{"210 s zone 0: back -> left_side",
                                      "360 s zone 1: left_side -> back",
                                      "510 s zone 0: back -> right_side",
                                      "660 s zone 2: right_side -> back"}));
}

void CareTurningE2eTest::tiltsAndSeatedShiftsAreSeen_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<PatientPostureMode>("mode");
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<QStringList>("expected");
    // --tilt, 150 s per position: back, then 30-degree tilts left and right in turn.
    QTest::newRow("tilts") << Scenario::turning << PatientPostureMode::supine << true
                           << QStringList{"210 s: back -> left_side", "360 s: left_side -> right_side",
                                          "510 s: right_side -> left_side",
                                          "660 s: left_side -> right_side"};
    // Seated, a 40 % shift forward for 20 s at the end of every 150 s, held past the 15 s hold.
    QTest::newRow("seated shifts")
        << Scenario::seated << PatientPostureMode::seated << false
        << QStringList{"145 s: upright -> leaning_forward", "295 s: upright -> leaning_forward",
                       "445 s: upright -> leaning_forward", "595 s: upright -> leaning_forward",
                       "745 s: upright -> leaning_forward"};
}

void CareTurningE2eTest::tiltsAndSeatedShiftsAreSeen()
{
    QFETCH(Scenario, scenario);
    QFETCH(PatientPostureMode, mode);
    QFETCH(bool, tilt);
    QFETCH(QStringList, expected);
    ScenarioShape shape;
    shape.turnEverySeconds = 150.0;
    shape.tilt = tilt;
    RepositionMonitor monitor({}, mode, virtualTime(0));
    for (int step = 0; step < 5 * 750; ++step) {
        const double seconds = step * 0.2;
        const MatSample sample = scenarioSample(scenario, seconds, shape);
        monitor.addReading(MatReading(sample.pressures, sample.temperatures, sample.ntcValid,
                                      Timestamp{}, false),
                           virtualTime(seconds));
    }
    QStringList detections;
    for (const CareEvent &e : monitor.events())
        if (e.kind == CareEvent::Kind::repositioningDetected)
            detections << QStringLiteral("%1 s: %2")
                              .arg(duration_cast<milliseconds>(e.time.time_since_epoch()).count()
                                   / 1000.0)
                              .arg(move(e));
    QCOMPARE(detections, expected);
}

void CareTurningE2eTest::stillSamplesNeverTurn()
{
    RepositionMonitor monitor({}, PatientPostureMode::supine, virtualTime(0));
    for (int step = 0; step <= 3 * 3600; ++step)
        monitor.addReading(sampleReading(Scenario::still, step, 120.0), virtualTime(step));
    const CareStatus status = monitor.status(virtualTime(3 * 3600));
    QCOMPARE(status.state, CareState::severelyOverdue);
    QCOMPARE(status.longestZone, CareZone::sacral);
    QCOMPARE(status.zones[std::size_t(CareZone::sacral)].timeAtPressure, hours(3));
    QVERIFY(!status.lastTurn);
}

void CareTurningE2eTest::eachTurnOverTheLinkIsDetectedWithinHoldPlusTwoSeconds()
{
    const QString program = DeviceEmulatorProcess::programPath();
    if (program.isEmpty())
        QSKIP("VARNELO_BUILD_DIR is not set; run this test through CTest.");
    QVERIFY(QFileInfo(program).isExecutable());

    // A short period and hold keep the run short; the rule is the same as with the defaults.
    constexpr double turnEvery = 4.0;
    constexpr milliseconds hold{1500};
    DeviceEmulatorProcess emulator;
    const QString failure = emulator.start(
        {QStringLiteral("--scenario"), QStringLiteral("turning"), QStringLiteral("--turn-every"),
         QString::number(turnEvery), QStringLiteral("--rate"), QStringLiteral("10")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(emulator.url().startsWith(QStringLiteral("ws://127.0.0.1:")));

    DashboardControllerSeams seams;
    seams.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:9");
    DashboardController controller(QLocale(QLocale::English), seams);
    RepositionSettings settings;
    QVERIFY(settings.setHoldTime(PatientPostureMode::supine, hold));
    RepositionMonitor monitor(settings, PatientPostureMode::supine, nowTimestamp());

    // The first reading of each new position: when the turn reached the dashboard.
    std::vector<std::pair<Timestamp, QString>> turns;
    QString position;
    QObject context;
    QObject::connect(&controller, &DashboardController::readingPublished, &context,
                     [&](const MatReading &reading) {
                         const Timestamp now = nowTimestamp();
                         const QString here = positionOf(reading);
                         if (!position.isEmpty() && here != position)
                             turns.emplace_back(now, here);
                         position = here;
                         monitor.addReading(reading, now);
                     });
    QCOMPARE(controller.applySocketUrl(emulator.url()), ApplyUrlResult::applied);

    const auto detections = [&] {
        std::vector<Timestamp> times;
        for (const CareEvent &e : monitor.events())
            if (e.kind == CareEvent::Kind::repositioningDetected)
                times.push_back(e.time);
        return times;
    };
    QTRY_VERIFY_WITH_TIMEOUT(detections().size() >= 4, eventTimeoutMs);

    const std::vector<Timestamp> seen = detections();
    // Each turn says from which side to which: back, left side, back, right side, back.
    QStringList moves;
    for (const CareEvent &e : monitor.events())
        if (e.kind == CareEvent::Kind::repositioningDetected && moves.size() < 4)
            moves << move(e);
    QCOMPARE(moves, (QStringList{"back -> left_side", "left_side -> back", "back -> right_side",
                                 "right_side -> back"}));
    QVERIFY2(turns.size() >= seen.size(), qPrintable(emulator.log()));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto delay = duration_cast<milliseconds>(seen[i] - turns[i].first);
        QVERIFY2(delay >= hold && delay <= hold + seconds(2),
                 qPrintable(QStringLiteral("turn %1 to the %2 seen after %3 ms")
                                .arg(i + 1)
                                .arg(turns[i].second)
                                .arg(delay.count())));
    }
    controller.dispose();
}

QTEST_GUILESS_MAIN(CareTurningE2eTest)
#include "care_turning_e2e_test.moc"
