// The station end to end, on loopback: a real Mosquitto with the shipped configuration, four
// emulated mats with a headless bedside each, and the station (model, link and window,
// offscreen) in this process as station1 of ward1. A still bed's long countdown runs on a manual
// clock: that bedside is put together in this process, as `varnelo --headless` puts it together,
// with its clock injected (its network and the broker stay real).

#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_reports.h"
#include "tools/device_emulator_process.h"
#include "tools/headless_bed_process.h"
#include "tools/ward_broker_process.h"
#include "core/clock_and_timers.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_controller.h"
#include "support/manual_clock.h"
#include "viewmodels/ward_link.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_station_link.h"
#include "views/station/station_tile.h"
#include "views/station/station_window.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>

using namespace std::chrono;

namespace {

constexpr int waitMs = 40000;

// The station as `varnelo --station` puts it together, on `clock` (the system's by default);
// its link's network timers always run on real time.
struct Station
{
    explicit Station(const WardBroker &broker,
                     std::shared_ptr<ClockAndTimers> stationClock
                     = std::make_shared<SystemClockAndTimers>())
        : clock(std::move(stationClock))
    {
        WardConfig config;
        applyWardUrl(broker.url(), config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = QStringLiteral("station1");
        config.caFile = broker.file(QStringLiteral("ca.crt"));
        config.certFile = broker.file(QStringLiteral("station1.crt"));
        config.keyFile = broker.file(QStringLiteral("station1.key"));
        link = std::make_unique<WardStationLink>(config, station, network);
        station.start();
        link->start();
        window.resize(1366, 768);
        window.show();
    }
    ~Station() { link->stop(); }

    std::optional<StationBedView> bed(const char *id) const
    {
        return station.bed(QString::fromLatin1(id));
    }

    std::shared_ptr<ClockAndTimers> clock;
    SystemClockAndTimers network;
    WardStation station{QStringLiteral("ward1"), QStringLiteral("station1"), clock};
    std::unique_ptr<WardStationLink> link;
    Theme theme{loadFonts()};
    StationWindow window{station, theme, QLocale(QLocale::English)};
};

// A bedside as `varnelo --headless` puts it together (device link, care model, ward link), with
// the care and device link on `clock` and the broker's connection on real time.
struct InProcessBed
{
    InProcessBed(const WardBroker &broker, const QString &bed, const QString &matUrl,
                 std::shared_ptr<ClockAndTimers> bedClock, std::chrono::minutes interval)
        : clock(std::move(bedClock))
        , controller(QLocale(QLocale::English),
                     [&] {
                         DashboardControllerSeams seams;
                         seams.clock = clock;
                         seams.initialSocketUrl = matUrl;
                         return seams;
                     }())
        , care(clock, settings(interval), PatientPostureMode::supine)
    {
        applyWardUrl(broker.url(), config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = bed;
        config.bedLabel = QStringLiteral("Room 5");
        config.caFile = broker.file(QStringLiteral("ca.crt"));
        config.certFile = broker.file(bed + QStringLiteral(".crt"));
        config.keyFile = broker.file(bed + QStringLiteral(".key"));
        transport = std::make_unique<MosquittoTransport>(config, WardLink::offlineMessage(config),
                                                         network);
        link = std::make_unique<WardLink>(config, controller, care, *transport, clock);
        QObject::connect(&controller, &DashboardController::readingPublished, &care,
                         [this](const MatReading &reading) {
                             ++readings;
                             care.setPostureMode(controller.postureMode());
                             care.setDataAvailability(controller.hasCurrentData(),
                                                      controller.lastReadingTime());
                             care.addReading(reading);
                         });
        QObject::connect(&controller, &DashboardController::changed, &care, [this] {
            care.setDataAvailability(controller.hasCurrentData(), controller.lastReadingTime());
        });
        link->start();
        controller.connect();
    }
    ~InProcessBed()
    {
        link->stop();
        controller.dispose();
    }
    static RepositionSettings settings(std::chrono::minutes interval)
    {
        RepositionSettings settings;
        settings.setInterval(PatientPostureMode::supine, interval);
        settings.setAlertSound(false);
        return settings;
    }

    std::shared_ptr<ClockAndTimers> clock;
    SystemClockAndTimers network;
    WardConfig config;
    DashboardController controller;
    CareController care;
    std::unique_ptr<MosquittoTransport> transport;
    std::unique_ptr<WardLink> link;
    int readings = 0;
};

} // namespace

class WardStationE2eTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VARNELO_SOURCE_DIR")
            || qEnvironmentVariableIsEmpty("VARNELO_BUILD_DIR"))
            QSKIP("run through CTest (VARNELO_SOURCE_DIR and VARNELO_BUILD_DIR)");
    }

    // Every bed shows; a turning bed's countdown restarts at the station; a station restarted
    // shows every bed at once from the retained states; a killed bed goes offline within 15 s;
    // a station's acknowledgement reaches the bed's care log (and so its events).
    void aWardOfFourBeds()
    {
        WardBroker broker;
        const QString failure = broker.start({QStringLiteral("bed1"), QStringLiteral("bed2"),
                                              QStringLiteral("bed3"), QStringLiteral("bed4"),
                                              QStringLiteral("station1")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QStringList scenarios{QStringLiteral("turning"), QStringLiteral("still"),
                                    QStringLiteral("supine"), QStringLiteral("seated")};
        std::vector<std::unique_ptr<DeviceEmulatorProcess>> mats;
        std::vector<std::unique_ptr<HeadlessBed>> beds;
        for (int i = 0; i < 4; ++i) {
            auto mat = std::make_unique<DeviceEmulatorProcess>();
            QStringList arguments{QStringLiteral("--scenario"), scenarios.at(i),
                                  QStringLiteral("--rate"), QStringLiteral("5")};
            if (i == 0)
                arguments << QStringLiteral("--turn-every") << QStringLiteral("4");
            const QString started = mat->start(arguments);
            QVERIFY2(started.isEmpty(), qPrintable(started));
            beds.push_back(std::make_unique<HeadlessBed>(
                broker, QStringLiteral("bed%1").arg(i + 1),
                QStringList{QStringLiteral("--url"), mat->url(), QStringLiteral("--turn-hold"),
                            QStringLiteral("1")},
                QStringLiteral("Room %1").arg(i + 1)));
            mats.push_back(std::move(mat));
        }

        auto station = std::make_unique<Station>(broker);
        QTRY_COMPARE_WITH_TIMEOUT(station->station.beds().size(), 4, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(station->window.tiles().size(), 4, waitMs);
        for (const char *id : {"bed1", "bed2", "bed3", "bed4"})
            QTRY_VERIFY2_WITH_TIMEOUT(station->bed(id)->data == StationDataState::live,
                                      qPrintable(beds.front()->log()), waitMs);
        QCOMPARE(station->bed("bed3")->label, QStringLiteral("Room 3"));
        QTRY_VERIFY_WITH_TIMEOUT(station->bed("bed2")->map.has_value(), waitMs);
        QCOMPARE(station->station.ignored().total(), quint64(0));

        // The turning bed: each detected turn restarts its countdown at the station.
        const auto lastTurn = [&] {
            const std::optional<StationBedView> bed = station->bed("bed1");
            return bed && bed->state && bed->state->lastTurn && bed->state->lastTurn->detected
                       ? bed->state->lastTurn->at
                       : QDateTime();
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastTurn().isValid(), waitMs);
        const QDateTime firstTurn = lastTurn();
        QTRY_VERIFY_WITH_TIMEOUT(lastTurn() > firstTurn, waitMs);
        const StationBedView turned = *station->bed("bed1");
        QVERIFY(turned.remaining);
        QVERIFY(*turned.remaining > seconds(turned.state->intervalMinutes * 60 - 30));
        QVERIFY(!station->station.log(QStringLiteral("bed1")).isEmpty());

        // A station restarting shows every bed at once from the retained states, with ages.
        station.reset();
        station = std::make_unique<Station>(broker);
        QTRY_COMPARE_WITH_TIMEOUT(station->station.beds().size(), 4, 10000);
        // A bed's retained presence may be read a moment before its retained state.
        for (const char *id : {"bed1", "bed2", "bed3", "bed4"}) {
            QTRY_VERIFY_WITH_TIMEOUT(station->bed(id)->state.has_value(), 10000);
            QVERIFY(station->bed(id)->age < seconds(15));
        }

        // A station's acknowledgement reaches the bed's care log, which tells the ward of it.
        WardAckReport ack{QStringLiteral("bed2"), WardAlertLevel::overdue,
                          QStringLiteral("station1"), QDateTime::currentDateTime()};
        station->link->transport().publish(WardMessage{WardMessage::Kind::event,
                                                       "varnelo/v1/ward1/bed2/ack",
                                                       wardAckPayload(ack), 1, false});
        const auto acknowledgedAtBed = [&] {
            for (const StationLogEntry &entry : station->station.log(QStringLiteral("bed2")))
                if (entry.kind == QLatin1String("care_station_acknowledged")
                    && entry.details.contains(QLatin1String("station=station1")))
                    return true;
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(acknowledgedAtBed(), qPrintable(beds.at(1)->log()), waitMs);
        // Nothing was reset at the bed.
        QCOMPARE(station->bed("bed2")->state->careState, CareState::onSchedule);

        // A bed killed without a word: offline at the station within 15 s (the broker's will).
        QElapsedTimer sinceKill;
        beds.at(3)->signal(SIGKILL);
        sinceKill.start();
        QVERIFY(beds.at(3)->finished());
        QTRY_COMPARE_WITH_TIMEOUT(station->bed("bed4")->data, StationDataState::offline, 25000);
        QVERIFY2(sinceKill.elapsed() <= 16000,
                 qPrintable(QStringLiteral("offline after %1 ms").arg(sinceKill.elapsed())));
        QCOMPARE(station->bed("bed4")->alert, std::optional(WardAlertLevel::offline));
        QCOMPARE(station->window.tiles().constLast()->bedId() == QStringLiteral("bed4")
                     || station->bed("bed4")->group == StationGroup::offline,
                 true);
    }

    // A still patient on a 15-minute interval: the bed's countdown runs out on the manual clock
    // (the mat still reading), the station shows it overdue, then severely overdue, raises both
    // alerts, and escalates once nobody acknowledged it for the station's 15 minutes; an
    // acknowledgement at the station ends the escalation and resets nothing at the bed.
    void aStillBedGoesOverdueAndEscalates()
    {
        WardBroker broker;
        const QString failure
            = broker.start({QStringLiteral("bed5"), QStringLiteral("station1")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        DeviceEmulatorProcess mat;
        const QString started = mat.start({QStringLiteral("--scenario"), QStringLiteral("still"),
                                           QStringLiteral("--rate"), QStringLiteral("20")});
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // One manual clock for the bed's care and the station's alerts: the ward's time.
        auto clock = std::make_shared<ManualClock>();
        InProcessBed bed(broker, QStringLiteral("bed5"), mat.url(), clock, minutes(15));
        Station station(broker, clock);
        QList<StationAlertNotice> raised;
        QObject::connect(&station.station, &WardStation::alertsRaised,
                         [&](const QList<StationAlertNotice> &notices) { raised += notices; });
        const auto seen = [&] { return station.bed("bed5"); };

        // Time moves 4 s at a time (less than the 5 s after which a silent mat counts as no
        // data), each step once the mat has sent a new reading and the station has had what the
        // bed published: a step takes milliseconds, so a network slower than that for a moment
        // (a loaded machine) would otherwise let the ward's clock run past the 30 s after which
        // a silent bed is "no news".
        const auto step = [&] {
            const int before = bed.readings;
            clock->advance(seconds(4));
            QTRY_VERIFY_WITH_TIMEOUT(bed.readings > before, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!seen() || !seen()->state || seen()->age < seconds(20), 10000);
        };
        const auto runUntil = [&](auto reached, minutes limit) {
            const nanoseconds end = clock->monotonicNow() + limit;
            while (!reached() && clock->monotonicNow() < end)
                step();
            // What the bed published last may still be on its way.
            QTRY_VERIFY_WITH_TIMEOUT(reached(), 5000);
        };
        // The countdown starts with the first reading; the bed publishes on its clock.
        QTRY_VERIFY_WITH_TIMEOUT(bed.readings > 0, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bed.transport->isConnected() && station.station.isBrokerConnected(),
                                 waitMs);
        const nanoseconds start = clock->monotonicNow();
        runUntil([&] { return seen() && seen()->state && seen()->data == StationDataState::live; },
                 minutes(1));
        QCOMPARE(seen()->state->intervalMinutes, 15);
        QCOMPARE(seen()->group, StationGroup::onSchedule);
        runUntil([&] { return seen()->group == StationGroup::overdue; }, minutes(17));
        QVERIFY(clock->monotonicNow() - start >= minutes(15) - seconds(30));
        QCOMPARE(seen()->alert, std::optional(WardAlertLevel::overdue));
        // Still live while overdue: the mat never stopped. On a loaded machine the state saying
        // so may reach the station a moment after the one that made the bed overdue.
        QTRY_VERIFY_WITH_TIMEOUT(seen()->data == StationDataState::live, 10000);
        runUntil([&] { return seen()->group == StationGroup::severelyOverdue; }, minutes(9));
        const nanoseconds severeAt = clock->monotonicNow();
        QVERIFY(severeAt - start >= minutes(22));
        QCOMPARE(raised.size(), 2);
        QCOMPARE(raised.at(0).level, WardAlertLevel::overdue);
        QCOMPARE(raised.at(1).level, WardAlertLevel::severelyOverdue);
        QVERIFY(!seen()->escalated);
        QVERIFY(station.window.escalationLabel()->isHidden());

        runUntil([&] { return seen()->escalated; }, minutes(16));
        QVERIFY(clock->monotonicNow() - severeAt >= station.station.settings().escalateAfter);
        QCOMPARE(seen()->group, StationGroup::severelyOverdue);
        QTRY_VERIFY(!station.window.escalationLabel()->isHidden());
        QVERIFY(station.window.escalationLabel()->text().contains(QStringLiteral("Room 5")));

        // Acknowledged at the station: the escalation ends there; the bed is still overdue.
        QVERIFY(station.station.acknowledge(QStringLiteral("bed5")));
        QVERIFY(!seen()->escalated);
        step();
        QCOMPARE(bed.care.status().state, CareState::severelyOverdue);
    }
};

QTEST_MAIN(WardStationE2eTest)
#include "ward_station_e2e_test.moc"
