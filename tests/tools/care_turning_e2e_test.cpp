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

// Where a reading puts the person, told by the zone the scenario loads.
QString positionOf(const MatReading &reading)
{
    std::array<int, careZoneCount> peaks{};
    for (int i = 0; i < MatReading::pressureCellCount; ++i) {
        auto &peak = peaks[std::size_t(careZoneOfCell(i))];
        peak = std::max(peak, reading.pressures()[i]);
    }
    if (peaks[std::size_t(CareZone::leftMiddle)] >= RepositionMonitor::sustainedLoadLevel)
        return QStringLiteral("left");
    if (peaks[std::size_t(CareZone::rightMiddle)] >= RepositionMonitor::sustainedLoadLevel)
        return QStringLiteral("right");
    return QStringLiteral("back");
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
    void stillSamplesNeverTurn();
    void eachTurnOverTheLinkIsDetectedWithinHoldPlusTwoSeconds();
};

void CareTurningE2eTest::turningSamplesShowEachTurnToTheModel()
{
    // The default period and hold, five readings a second: back, left, right, left, right.
    RepositionMonitor monitor({}, PatientPostureMode::supine, virtualTime(0));
    for (int step = 0; step < 5 * 600; ++step) {
        const double seconds = step * 0.2;
        monitor.addReading(sampleReading(Scenario::turning, seconds, 120.0), virtualTime(seconds));
    }
    QStringList detections;
    for (const CareEvent &e : monitor.events())
        if (e.kind == CareEvent::Kind::repositioningDetected)
            detections << QStringLiteral("%1 s %2")
                              .arg(duration_cast<milliseconds>(e.time.time_since_epoch()).count()
                                   / 1000.0)
                              .arg(int(*e.zone));
    // Each turn is seen exactly one hold (60 s) after it: the sacrum, then the side lain on.
    QCOMPARE(detections, (QStringList{"180 s 0", "300 s 1", "420 s 2", "540 s 1"}));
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
    QTRY_VERIFY_WITH_TIMEOUT(detections().size() >= 3, eventTimeoutMs);

    const std::vector<Timestamp> seen = detections();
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
