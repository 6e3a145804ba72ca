// The station end to end, on loopback: a real Mosquitto with the shipped configuration, four
// emulated mats with a headless bedside each, and the station (model, link and window,
// offscreen) in this process as station1 of ward1.

#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_reports.h"
#include "tools/device_emulator_process.h"
#include "tools/headless_bed_process.h"
#include "tools/ward_broker_process.h"
#include "core/clock_and_timers.h"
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

// The station as `varnelo --station` puts it together.
struct Station
{
    explicit Station(const WardBroker &broker)
    {
        WardConfig config;
        applyWardUrl(broker.url(), config);
        config.wardId = QStringLiteral("ward1");
        config.bedId = QStringLiteral("station1");
        config.caFile = broker.file(QStringLiteral("ca.crt"));
        config.certFile = broker.file(QStringLiteral("station1.crt"));
        config.keyFile = broker.file(QStringLiteral("station1.key"));
        link = std::make_unique<WardStationLink>(config, station, *clock);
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

    std::shared_ptr<SystemClockAndTimers> clock = std::make_shared<SystemClockAndTimers>();
    WardStation station{QStringLiteral("ward1"), QStringLiteral("station1"), clock};
    std::unique_ptr<WardStationLink> link;
    Theme theme{loadFonts()};
    StationWindow window{station, theme, QLocale(QLocale::English)};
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
};

QTEST_MAIN(WardStationE2eTest)
#include "ward_station_e2e_test.moc"
