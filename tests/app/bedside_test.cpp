// The bedside's view-models joined the same way with or without a screen: the care model follows
// whichever source the readings come from, and the care events go to the recorder in use only.

#include "app/bedside.h"
#include "services/recording/recorder.h"
#include "support/fake_controller.h"
#include "support/frame_fixtures.h"
#include "viewmodels/care_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class BedsideTest final : public QObject
{
    Q_OBJECT

private slots:
    void theCareModelFollowsTheSourceInUse_data();
    void theCareModelFollowsTheSourceInUse();
    void careEventsGoToTheRecorderInUseOnly();
};

void BedsideTest::theCareModelFollowsTheSourceInUse_data()
{
    QTest::addColumn<bool>("simulate");
    QTest::newRow("device") << false;
    // Without a screen the simulation used to leave the care model on the device's, which
    // dropped every simulated reading while being told data was current.
    QTest::newRow("simulation") << true;
}

void BedsideTest::theCareModelFollowsTheSourceInUse()
{
    QFETCH(bool, simulate);
    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    Bedside bedside(QLocale(QLocale::English), fakeControllerFactory(channels, clock));
    bedside.start(simulate ? Bedside::Start::simulate : Bedside::Start::connect);
    for (int i = 0; i < 4; ++i) {
        if (!simulate) {
            FakeChannel *channel = channels.last();
            QVERIFY(channel);
            if (i == 0)
                emit channel->ready();
            emit channel->textMessageReceived(frameText(telemetryFrame(1500)));
        }
        clock->advance(DashboardController::simulationPeriod);
        QCoreApplication::processEvents();
    }
    const CareController &care = bedside.care();
    QCOMPARE(care.source(), simulate ? CareSource::simulation : CareSource::device);
    const CareStatus status = care.status();
    QCOMPARE(status.simulated, simulate);
    // The readings reached the care model of their own source: data is current, not unverified.
    QVERIFY(!status.unverified);
    QVERIFY(!status.noDataSince);
}

void BedsideTest::careEventsGoToTheRecorderInUseOnly()
{
    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    RecordingSettings settings;
    settings.dataDir = first.path();
    Recorder firstRecorder(settings, *clock);
    settings.dataDir = second.path();
    Recorder secondRecorder(settings, *clock);
    Bedside bedside(QLocale(QLocale::English), fakeControllerFactory(channels, clock));
    bedside.start(Bedside::Start::simulate);
    QSignalSpy intoFirst(&firstRecorder, &Recorder::eventRecorded);
    QSignalSpy intoSecond(&secondRecorder, &Recorder::eventRecorded);

    bedside.setRecorder(&firstRecorder);
    bedside.setRecorder(&secondRecorder);
    intoFirst.clear();
    intoSecond.clear();
    bedside.care().logRepositioning();
    QCoreApplication::processEvents();
    QVERIFY(intoFirst.isEmpty());
    QVERIFY(!intoSecond.isEmpty());

    // None: nothing is recorded any more.
    bedside.setRecorder(nullptr);
    intoSecond.clear();
    bedside.care().logRepositioning();
    QCoreApplication::processEvents();
    QVERIFY(intoSecond.isEmpty());
}

QTEST_MAIN(BedsideTest)
#include "bedside_test.moc"
