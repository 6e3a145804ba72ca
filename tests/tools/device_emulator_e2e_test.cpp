// End to end: the dashboard's controller against the device emulator running as a separate
// process on loopback, over a real WebSocket. Also checks, without a process, that every sample
// of every scenario gives the advice the scenario is meant to show.

#include "core/localization/app_localizations.h"
#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"
#include "scenario.h"
#include "telemetry_message.h"
#include "tools/device_emulator_process.h"
#include "viewmodels/manual_clock.h"
#include "viewmodels/dashboard_controller.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Bound on waiting for a real event (a frame, a connection, a time-out); far above what any of
// them takes, so that a slow machine does not fail the test.
constexpr int eventTimeoutMs = 20000;

// Nothing listens here. The controller starts with it as its default and is pointed at the
// emulator before it ever connects.
const QString unusedLoopbackUrl = QStringLiteral("ws://127.0.0.1:9");

const QString timeoutText =
    QStringLiteral("ESP32 did not respond. Use simulation or tap Reconnect when it is available.");

QString statusName(Esp32ConnectionStatus status)
{
    switch (status) {
    case Esp32ConnectionStatus::connecting:
        return QStringLiteral("connecting");
    case Esp32ConnectionStatus::connected:
        return QStringLiteral("connected");
    case Esp32ConnectionStatus::disconnected:
        return QStringLiteral("disconnected");
    case Esp32ConnectionStatus::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("?");
}

QString riskName(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low:
        return QStringLiteral("low");
    case RiskLevel::medium:
        return QStringLiteral("medium");
    case RiskLevel::high:
        return QStringLiteral("high");
    }
    return QStringLiteral("?");
}

AppLocalizations english()
{
    return AppLocalizations(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString englishText(const QString &key)
{
    return english().text(key);
}

// What the recommendation panel would show for a reading, in supine mode (the controller's
// default posture).
IntelligentRecommendation adviceFor(const MatReading &reading, int highPressureStreak)
{
    return IntelligentRecommendation::fromReading(reading, highPressureStreak >= 3, english(),
                                                  PatientPostureMode::supine);
}

// A reading made exactly as the dashboard makes it from the emulator's text on the wire.
MatReading readingOnTheWire(Scenario scenario, double seconds)
{
    const QByteArray text = frameText(telemetryFrame(scenarioSample(scenario, seconds), scenario));
    return MatReading::fromJson(QJsonDocument::fromJson(text).object());
}

int hotspotColumn(const MatReading &reading)
{
    return reading.hotspotIndex() % MatReading::columnCount;
}

// Everything a controller reports: each published reading with the streak at that moment, and
// every text it showed.
class ControllerProbe final
{
public:
    explicit ControllerProbe(DashboardController &controller)
    {
        QObject::connect(&controller, &DashboardController::readingPublished, &m_context,
                         [this, &controller](const MatReading &reading) {
                             m_readings.push_back(reading);
                             m_streaks.push_back(controller.highPressureStreak());
                         });
        QObject::connect(&controller, &DashboardController::changed, &m_context,
                         [this, &controller] {
                             if (const auto text = controller.errorMessage();
                                 text && (m_texts.isEmpty() || m_texts.constLast() != *text))
                                 m_texts.append(*text);
                         });
    }

    const std::vector<MatReading> &readings() const { return m_readings; }
    int readingCount() const { return int(m_readings.size()); }
    int streakAt(int index) const { return m_streaks.at(std::size_t(index)); }
    const QStringList &texts() const { return m_texts; }
    bool sawText(const QString &text, bool exact) const
    {
        return std::any_of(m_texts.cbegin(), m_texts.cend(), [&](const QString &seen) {
            return exact ? seen == text : seen.startsWith(text) && seen.size() > text.size();
        });
    }

private:
    std::vector<MatReading> m_readings;
    std::vector<int> m_streaks;
    QStringList m_texts;
    // Declared last, so it goes first and cuts the connections before the lists go.
    QObject m_context;
};

} // namespace

class DeviceEmulatorE2eTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Scenario design, checked with the dashboard's own rules over whole cycles.
    void scenarioSamplesKeepTheirAdvice_data();
    void scenarioSamplesKeepTheirAdvice();
    void hotspotSamplesRaiseElevatedThenProlongedPressure();
    void rollingSamplesSweepFromSideToSide();

    // Over the link.
    void readingsFollowTheScenario_data();
    void readingsFollowTheScenario();
    void hotspotTurnsIntoProlongedPressure();
    void rollingLoadMovesAcrossTheMat();
    void choosingAScenarioMovesRemoteModeWithTheNextFrame();
    void snapshotAnswersWithAFrame();
    void killedDeviceDisconnectsAndReconnectsAfterRestart();
    void killedDeviceIsFoundAgainWithoutAClick();
    void faultModes_data();
    void faultModes();

    // The emulator's own command line.
    void badCommandLinesAreRefused_data();
    void badCommandLinesAreRefused();
    void busyPortIsReported();

private:
    void startEmulator(const QStringList &arguments);
    // The link rules are tested without the automatic retries unless a test asks for them; a
    // manual clock, when given, runs the controller's timers.
    void makeController(bool autoReconnect = false, std::shared_ptr<ManualClock> clock = {});
    void connectController();

    std::unique_ptr<DeviceEmulatorProcess> m_emulator;
    std::unique_ptr<DashboardController> m_controller;
    std::unique_ptr<ControllerProbe> m_probe;
};

void DeviceEmulatorE2eTest::initTestCase()
{
    const QString program = DeviceEmulatorProcess::programPath();
    if (program.isEmpty())
        QSKIP("VARNELO_BUILD_DIR is not set; run this test through CTest.");
    QVERIFY2(QFileInfo(program).isExecutable(),
             qPrintable(
                 QStringLiteral("no emulator at %1; build varnelo-device-emulator").arg(program)));
}

void DeviceEmulatorE2eTest::cleanup()
{
    if (QTest::currentTestFailed() && m_emulator)
        qInfo().noquote() << "Emulator log:\n" << m_emulator->log();
    if (m_probe && QTest::currentTestFailed())
        qInfo().noquote() << "Texts shown:" << m_probe->texts();
    m_probe.reset();
    m_controller.reset();
    m_emulator.reset();
}

void DeviceEmulatorE2eTest::startEmulator(const QStringList &arguments)
{
    m_emulator = std::make_unique<DeviceEmulatorProcess>();
    const QString failure = m_emulator->start(arguments);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loopback unless told otherwise.
    QVERIFY2(m_emulator->url().startsWith(QStringLiteral("ws://127.0.0.1:")),
             qPrintable(m_emulator->url()));
}

void DeviceEmulatorE2eTest::makeController(bool autoReconnect, std::shared_ptr<ManualClock> clock)
{
    DashboardControllerSeams seams;
    seams.defaultSocketUrl = unusedLoopbackUrl;
    seams.clock = std::move(clock);
    m_controller = std::make_unique<DashboardController>(
        QLocale(QLocale::English, QLocale::UnitedStates), std::move(seams));
    m_controller->setAutoReconnect(autoReconnect);
    m_probe = std::make_unique<ControllerProbe>(*m_controller);
}

// Points a new controller at the running emulator and waits for the handshake.
void DeviceEmulatorE2eTest::connectController()
{
    makeController();
    QCOMPARE(m_controller->applySocketUrl(m_emulator->url()), ApplyUrlResult::applied);
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("connected"), eventTimeoutMs);
    QVERIFY(!m_controller->errorMessage());
}

// ---- Scenario design ----

void DeviceEmulatorE2eTest::scenarioSamplesKeepTheirAdvice_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("risk");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("titleKey");

    QTest::newRow("empty: waiting for readings")
        << "empty"
        << "medium" << IntelligentRecommendation::safeStateAsset << "rec_wait_title";
    QTest::newRow("supine: safe state")
        << "supine"
        << "low" << IntelligentRecommendation::safeStateAsset << "rec_safe_title";
    QTest::newRow("left: left side overloaded")
        << "left"
        << "high" << IntelligentRecommendation::turnRightAsset << "rec_left_title_supine";
    QTest::newRow("right: right side overloaded")
        << "right"
        << "high" << IntelligentRecommendation::turnLeftAsset << "rec_right_title_supine";
}

void DeviceEmulatorE2eTest::scenarioSamplesKeepTheirAdvice()
{
    QFETCH(QString, scenario);
    QFETCH(QString, risk);
    QFETCH(QString, picture);
    QFETCH(QString, titleKey);

    const Scenario played = *scenarioFromName(scenario);
    // Two full cycles of the slowest variation, every 10 ms.
    for (int step = 0; step <= 2000; ++step) {
        const double seconds = step * 0.01;
        const MatReading reading = readingOnTheWire(played, seconds);
        QCOMPARE(reading.pressures().size(), MatReading::pressureCellCount);
        QCOMPARE(reading.highPressurePointCount(), 0);
        const IntelligentRecommendation advice = adviceFor(reading, 0);
        const QString where = QStringLiteral("at %1 s").arg(seconds);
        QVERIFY2(riskName(advice.level()) == risk, qPrintable(where));
        QVERIFY2(advice.imageAsset() == picture, qPrintable(where));
        QVERIFY2(advice.title() == englishText(titleKey), qPrintable(where));
        if (played == Scenario::empty) {
            // No signal at all, not merely "pressure without temperatures".
            QVERIFY2(advice.message() == englishText(QStringLiteral("rec_wait_empty")),
                     qPrintable(where));
            // The ambient sensor still works; the clinical ones are marked invalid although
            // they read a room temperature.
            QVERIFY(reading.isTemperatureSensorValid(MatReading::ambientNtcIndex));
            QCOMPARE(reading.validClinicalTemperatureSensorCount(), 0);
        }
    }
}

void DeviceEmulatorE2eTest::hotspotSamplesRaiseElevatedThenProlongedPressure()
{
    for (int step = 0; step <= 2000; ++step) {
        const double seconds = step * 0.01;
        const MatReading reading = readingOnTheWire(Scenario::hotspot, seconds);
        const QString where = QStringLiteral("at %1 s").arg(seconds);
        // One cell, persistently high; one warm sensor, short of the skin-check threshold.
        QVERIFY2(reading.highPressurePointCount() == 1, qPrintable(where));
        QVERIFY2(reading.clinicalTemperatureAlertCount() == 1, qPrintable(where));
        QVERIFY2(reading.clinicalHyperemiaCount() == 0, qPrintable(where));

        const IntelligentRecommendation first = adviceFor(reading, 1);
        QVERIFY2(first.level() == RiskLevel::medium, qPrintable(where));
        QVERIFY2(first.title() == englishText(QStringLiteral("rec_elevated_title")),
                 qPrintable(where));
        QVERIFY2(first.imageAsset() == QLatin1String(IntelligentRecommendation::pressureAlertAsset),
                 qPrintable(where));

        const IntelligentRecommendation sustained = adviceFor(reading, 3);
        QVERIFY2(sustained.level() == RiskLevel::high, qPrintable(where));
        QVERIFY2(sustained.title() == englishText(QStringLiteral("rec_prolonged_title")),
                 qPrintable(where));
    }
}

void DeviceEmulatorE2eTest::rollingSamplesSweepFromSideToSide()
{
    QSet<QString> titles;
    QSet<int> hotspotColumns;
    for (int step = 0; step < int(rollingPeriodSeconds * 100); ++step) {
        const double seconds = step * 0.01;
        const MatReading reading = readingOnTheWire(Scenario::rolling, seconds);
        const IntelligentRecommendation advice = adviceFor(reading, 0);
        QVERIFY2(reading.highPressurePointCount() == 0, qPrintable(QString::number(seconds)));
        QVERIFY2(advice.level() != RiskLevel::high, qPrintable(QString::number(seconds)));
        titles.insert(advice.title());
        hotspotColumns.insert(hotspotColumn(reading));
    }
    const QSet<QString> expected {englishText(QStringLiteral("rec_left_title_supine")),
                                  englishText(QStringLiteral("rec_safe_title")),
                                  englishText(QStringLiteral("rec_right_title_supine"))};
    QCOMPARE(titles, expected);
    QCOMPARE(hotspotColumns, (QSet<int> {1, 2, 3, 4, 5, 6}));
}

// ---- Over the link ----

void DeviceEmulatorE2eTest::readingsFollowTheScenario_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("titleKey");

    QTest::newRow("empty") << "empty"
                           << "rec_wait_title";
    QTest::newRow("supine") << "supine"
                            << "rec_safe_title";
    QTest::newRow("left") << "left"
                          << "rec_left_title_supine";
    QTest::newRow("right") << "right"
                           << "rec_right_title_supine";
    // The first hotspot frame: high pressure, but not yet for three readings in a row.
    QTest::newRow("hotspot") << "hotspot"
                             << "rec_elevated_title";
}

void DeviceEmulatorE2eTest::readingsFollowTheScenario()
{
    QFETCH(QString, scenario);
    QFETCH(QString, titleKey);

    // Slow frames, so that even a busy machine handles each one before the next arrives.
    startEmulator(
        {QStringLiteral("--scenario"), scenario, QStringLiteral("--rate"), QStringLiteral("2")});
    connectController();
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->readingCount() >= 1, eventTimeoutMs);

    const MatReading &first = m_probe->readings().front();
    QVERIFY(!first.isSimulated());
    QCOMPARE(m_controller->isRemoteMock(), true);
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(scenario));
    QCOMPARE(adviceFor(first, m_probe->streakAt(0)).title(), englishText(titleKey));
    QCOMPARE(statusName(m_controller->connectionStatus()), QStringLiteral("connected"));
    QVERIFY(!m_controller->errorMessage());
}

void DeviceEmulatorE2eTest::hotspotTurnsIntoProlongedPressure()
{
    startEmulator({QStringLiteral("--scenario"), QStringLiteral("hotspot"),
                   QStringLiteral("--rate"), QStringLiteral("2")});
    connectController();
    // Every frame has a high-pressure point, so from the third one on the pressure is prolonged.
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->readingCount() >= 4, eventTimeoutMs);
    QCOMPARE(m_probe->streakAt(0), 1);
    QCOMPARE(adviceFor(m_probe->readings()[0], m_probe->streakAt(0)).title(),
             englishText(QStringLiteral("rec_elevated_title")));
    const int last = m_probe->readingCount() - 1;
    QVERIFY(m_probe->streakAt(last) >= 3);
    const IntelligentRecommendation advice =
        adviceFor(m_probe->readings()[last], m_probe->streakAt(last));
    QCOMPARE(advice.title(), englishText(QStringLiteral("rec_prolonged_title")));
    QCOMPARE(riskName(advice.level()), QStringLiteral("high"));
}

void DeviceEmulatorE2eTest::rollingLoadMovesAcrossTheMat()
{
    startEmulator({QStringLiteral("--scenario"), QStringLiteral("rolling")});
    connectController();
    // Within one sweep the hotspot reaches both edges of the mat.
    const auto reachedColumn = [this](auto predicate) {
        return std::any_of(m_probe->readings().cbegin(), m_probe->readings().cend(),
                           [&](const MatReading &r) { return predicate(hotspotColumn(r)); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(reachedColumn([](int column) { return column <= 1; }), eventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(reachedColumn([](int column) { return column >= 6; }), eventTimeoutMs);
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(QStringLiteral("rolling")));
}

void DeviceEmulatorE2eTest::choosingAScenarioMovesRemoteModeWithTheNextFrame()
{
    // Frames only on request, so the test decides when the next frame comes.
    startEmulator({QStringLiteral("--rate"), QStringLiteral("0")});
    connectController();
    QVERIFY(!m_controller->remoteMode());

    m_controller->requestSnapshot();
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->readingCount(), 1, eventTimeoutMs);
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(QStringLiteral("supine")));
    QVERIFY(m_controller->isRemoteMock());

    m_controller->setMockScenario(QStringLiteral("left"));
    QVERIFY(m_emulator->waitForLog(QStringLiteral("scenario left")));
    // The device has switched, but until it says so in a frame the dashboard shows the old one.
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(QStringLiteral("supine")));
    QVERIFY(!m_controller->errorMessage());

    m_controller->requestSnapshot();
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->readingCount(), 2, eventTimeoutMs);
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(QStringLiteral("left")));
    const MatReading &left = m_probe->readings().back();
    QVERIFY(left.leftPressureSum() > 4 * left.rightPressureSum());

    // An unknown name changes nothing on the device.
    m_controller->setMockScenario(QStringLiteral("sideways"));
    QVERIFY(m_emulator->waitForLog(QStringLiteral("unknown scenario \"sideways\" ignored")));
    m_controller->requestSnapshot();
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->readingCount(), 3, eventTimeoutMs);
    QCOMPARE(m_controller->remoteMode(), std::optional<QString>(QStringLiteral("left")));
    QVERIFY(!m_controller->errorMessage());
}

void DeviceEmulatorE2eTest::snapshotAnswersWithAFrame()
{
    startEmulator({QStringLiteral("--rate"), QStringLiteral("0"), QStringLiteral("--scenario"),
                   QStringLiteral("right")});
    connectController();
    QCOMPARE(m_probe->readingCount(), 0);

    m_controller->requestSnapshot();
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->readingCount(), 1, eventTimeoutMs);
    QCOMPARE(adviceFor(m_probe->readings().back(), 0).title(),
             englishText(QStringLiteral("rec_right_title_supine")));

    // The answer may land inside the publication interval of the previous reading; it is then
    // published when that interval ends, never dropped.
    m_controller->requestSnapshot();
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->readingCount(), 2, eventTimeoutMs);
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_emulator->log().count(QStringLiteral(": snapshot\n")), 2);
}

void DeviceEmulatorE2eTest::killedDeviceDisconnectsAndReconnectsAfterRestart()
{
    startEmulator({});
    connectController();
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->readingCount() >= 1, eventTimeoutMs);
    const quint16 port = m_emulator->port();

    m_emulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("disconnected"), eventTimeoutMs);
    QVERIFY(!m_controller->errorMessage());

    // The link is gone: a command is refused, and says so.
    m_controller->requestSnapshot();
    QVERIFY(m_controller->errorMessage());
    QVERIFY2(m_controller->errorMessage()->startsWith(QStringLiteral("Could not send command: ")),
             qPrintable(*m_controller->errorMessage()));
    QCOMPARE(statusName(m_controller->connectionStatus()), QStringLiteral("disconnected"));

    // The device comes back on the same address; Reconnect finds it.
    startEmulator({QStringLiteral("--port"), QString::number(port)});
    const int before = m_probe->readingCount();
    m_controller->connect();
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("connected"), eventTimeoutMs);
    QVERIFY(!m_controller->errorMessage());
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->readingCount() > before, eventTimeoutMs);
}

// The device is switched off and on again at the same address: the dashboard finds it by itself.
// Socket traffic is real; the controller's waits run on a manual clock moved on by the test.
void DeviceEmulatorE2eTest::killedDeviceIsFoundAgainWithoutAClick()
{
    startEmulator({});
    const auto clock = std::make_shared<ManualClock>();
    makeController(true, clock);
    QCOMPARE(m_controller->applySocketUrl(m_emulator->url()), ApplyUrlResult::applied);
    // Virtual time moves 100 ms at each poll, so that the publication throttle lets readings out.
    const auto tick = [&clock] {
        clock->advance(std::chrono::milliseconds(100));
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(tick() && m_probe->readingCount() >= 2, eventTimeoutMs);
    QVERIFY(m_controller->hasCurrentData());
    const quint16 port = m_emulator->port();

    m_emulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("disconnected"), eventTimeoutMs);
    QVERIFY(!m_controller->hasCurrentData());
    QVERIFY(m_controller->isReconnectScheduled());

    // While the device is away, the first try 2 s later is refused, and the next one waits 4 s.
    clock->advance(std::chrono::seconds(2));
    QCOMPARE(m_controller->automaticAttemptCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("error"), eventTimeoutMs);
    QVERIFY(m_controller->isReconnectScheduled());

    // Back on the same port; nobody touches the dashboard.
    startEmulator({QStringLiteral("--port"), QString::number(port)});
    const int before = m_probe->readingCount();
    clock->advance(std::chrono::milliseconds(3999));
    QCOMPARE(m_controller->automaticAttemptCount(), 1);
    clock->advance(std::chrono::milliseconds(1));
    QCOMPARE(m_controller->automaticAttemptCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(statusName(m_controller->connectionStatus()),
                              QStringLiteral("connected"), eventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(tick() && m_probe->readingCount() > before, eventTimeoutMs);
    QVERIFY(m_controller->hasCurrentData());
    QCOMPARE(m_controller->automaticAttemptCount(), 0);
    QVERIFY(!m_controller->errorMessage());
}

void DeviceEmulatorE2eTest::faultModes_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A text shown along the way ("" for none), and whether it must match exactly or only start
    // with it (followed by a description).
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("noticeExact");
    // The state the link settles in, and its text ("" for none).
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textExact");
    QTest::addColumn<int>("minReadings");

    const QString discarded = QStringLiteral("Discarded data: ");
    const QString tooBig = QStringLiteral(
        "The device sent a message that is too large; the connection was closed.");
    const QString connected = QStringLiteral("connected");

    // A good frame after a bad one clears the notice, so these settle without text.
    QTest::newRow("malformed: cut-off frame") << QStringList {"--malformed-every", "3"} << discarded
                                              << false << connected << "" << false << 3;
    QTest::newRow("malformed: not an object")
        << QStringList {"--malformed-every", "2", "--malformed-kind", "not-object"}
        << "Discarded data: JSON must be an object." << true << connected << "" << false << 2;
    QTest::newRow("malformed: binary, not UTF-8")
        << QStringList {"--malformed-every", "2", "--malformed-kind", "invalid-utf8"} << discarded
        << false << connected << "" << false << 2;
    QTest::newRow("flood with malformed frames")
        << QStringList {"--rate", "2000", "--malformed-percent", "5", "--seed", "11"} << discarded
        << false << connected << "" << false << 10;
    QTest::newRow("binary frames")
        << QStringList {"--binary-every", "1"} << "" << false << connected << "" << false << 3;
    QTest::newRow("largest accepted message: exactly 1 MiB")
        << QStringList {"--oversized-every", "2", "--oversized-bytes", "1048576"} << "" << false
        << connected << "" << false << 4;
    // The client refuses a message above 1 MiB and ends the link as broken.
    QTest::newRow("oversized message") << QStringList {"--oversized-every", "3"} << "" << false
                                       << "error" << tooBig << true << 1;
    // Three frames, then the end; the last two may arrive close enough together for the second to
    // replace the first before publication.
    QTest::newRow("closed by the device")
        << QStringList {"--close-after", "3"} << "" << false << "disconnected"
        << "" << false << 2;
    QTest::newRow("dropped by the device")
        << QStringList {"--abort-after", "3"} << "" << false << "disconnected"
        << "" << false << 2;
    QTest::newRow("handshake never completes")
        << QStringList {"--silent"} << "" << false << "error" << timeoutText << true << 0;
}

void DeviceEmulatorE2eTest::faultModes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, notice);
    QFETCH(bool, noticeExact);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(bool, textExact);
    QFETCH(int, minReadings);

    startEmulator(arguments);
    makeController();
    QCOMPARE(m_controller->applySocketUrl(m_emulator->url()), ApplyUrlResult::applied);

    if (!notice.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(m_probe->sawText(notice, noticeExact), eventTimeoutMs);
    const auto textMatches = [&] {
        const std::optional<QString> shown = m_controller->errorMessage();
        if (text.isEmpty())
            return !shown;
        return shown && (textExact ? *shown == text : shown->startsWith(text));
    };
    QTRY_VERIFY_WITH_TIMEOUT(statusName(m_controller->connectionStatus()) == status &&
                                 textMatches() && m_probe->readingCount() >= minReadings,
                             eventTimeoutMs);

    // Nothing else was ever shown.
    for (const QString &shown : m_probe->texts()) {
        const bool expected = (!notice.isEmpty() && shown.startsWith(notice)) ||
            (!text.isEmpty() && shown.startsWith(text));
        QVERIFY2(expected, qPrintable(QStringLiteral("unexpected text: ") + shown));
    }
    for (const MatReading &reading : m_probe->readings()) {
        QCOMPARE(reading.pressures().size(), MatReading::pressureCellCount);
        QVERIFY(!reading.isSimulated());
    }
}

// ---- Command line ----

void DeviceEmulatorE2eTest::badCommandLinesAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("unknown option") << QStringList {"--colour"} << "colour";
    QTest::newRow("port out of range") << QStringList {"--port", "65536"} << "--port";
    QTest::newRow("port not a number") << QStringList {"--port", "eighty"} << "--port";
    QTest::newRow("bad address") << QStringList {"--address", "localhost:81"} << "--address";
    QTest::newRow("unknown scenario") << QStringList {"--scenario", "Left"} << "Left";
    QTest::newRow("negative rate") << QStringList {"--rate", "-1"} << "--rate";
    QTest::newRow("rate too high") << QStringList {"--rate", "10001"} << "--rate";
    QTest::newRow("zero counter") << QStringList {"--malformed-every", "0"} << "--malformed-every";
    QTest::newRow("percent above 100")
        << QStringList {"--malformed-percent", "101"} << "--malformed-percent";
    QTest::newRow("unknown malformed kind")
        << QStringList {"--malformed-every", "2", "--malformed-kind", "garbled"} << "garbled";
    QTest::newRow("close and abort together")
        << QStringList {"--close-after", "2", "--abort-after", "2"} << "--abort-after";
    QTest::newRow("silent with frame options")
        << QStringList {"--silent", "--rate", "5"} << "--silent";
    QTest::newRow("stray argument") << QStringList {"8181"} << "8181";
}

void DeviceEmulatorE2eTest::badCommandLinesAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);

    QProcess process;
    process.start(DeviceEmulatorProcess::programPath(), arguments);
    QVERIFY(process.waitForFinished(eventTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(complaint), qPrintable(error));
    // Nothing was started, so nothing claims to listen.
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void DeviceEmulatorE2eTest::busyPortIsReported()
{
    startEmulator({});
    QProcess second;
    second.start(DeviceEmulatorProcess::programPath(),
                 {QStringLiteral("--port"), QString::number(m_emulator->port())});
    QVERIFY(second.waitForFinished(eventTimeoutMs));
    QVERIFY(second.exitCode() != 0);
    const QString error = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(error.contains(
                 QStringLiteral("Cannot listen on 127.0.0.1 port %1").arg(m_emulator->port())),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(DeviceEmulatorE2eTest)
#include "device_emulator_e2e_test.moc"
