// The dashboard records what it publishes: device readings under the device URL, simulated ones
// under "simulation", the link lost and back and the posture changes as events; and a recording
// fault shows under the header in the user's language while the live view goes on.

#include "core/localization/app_localizations.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "app/screen_test_support.h"
#include "views/widgets/recording_banner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Harness : RecordedScreen
{
    explicit Harness(const QString &dataDir)
        : RecordedScreen(recordingSettingsIn(dataDir), QLocale(QLocale::Spanish))
    {
    }

    void deviceSends(int cellValue)
    {
        FakeChannel *channel = channels.last();
        QVERIFY(channel);
        emit channel->textMessageReceived(frameText(telemetryFrame(cellValue)));
        QCoreApplication::processEvents();
    }
};

} // namespace

class RecordingWiringTest final : public QObject
{
    Q_OBJECT

private slots:
    void recordsReadingsAndEvents();
    void faultShowsUnderTheHeader();
};

void RecordingWiringTest::recordsReadingsAndEvents()
{
    QTemporaryDir dir;
    {
        Harness harness(dir.path());
        emit harness.channels.last()->ready();
        for (int i = 0; i < 5; ++i) {
            harness.clock->advance(200ms);
            harness.deviceSends(1000 + i);
        }
        harness.screen->controller().setPostureMode(PatientPostureMode::seated);
        emit harness.channels.last()->failed(QStringLiteral("link dropped"));
        QCoreApplication::processEvents();
        harness.screen->controller().toggleSimulation();
        for (int i = 0; i < 4; ++i) {
            harness.clock->advance(1s);
            QCoreApplication::processEvents();
        }
    }
    RecordingReader reader(dir.path());
    const QList<SessionInfo> sessions = reader.sessions();
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions[0].source, fakeDeviceUrl);
    QCOMPARE(sessions[0].readingCount, 5);
    QCOMPARE(reader.readings(sessions[0].id).last().pressures().first(), 1004);
    QCOMPARE(sessions[0].endReason, QStringLiteral("source_change"));
    QCOMPARE(sessions[1].source, simulationSource());
    QVERIFY(sessions[1].readingCount >= 3);
    QVERIFY(reader.readings(sessions[1].id).first().isSimulated());
    QStringList kinds;
    for (const RecordedEvent &event : reader.events(sessions[0]))
        kinds << event.kind + ':' + event.details;
    QVERIFY2(kinds.size() == 3, qPrintable(kinds.join(" / ")));
    // The session opens with the care plan in force at its first reading.
    QCOMPARE(kinds[0], QStringLiteral("care_plan:mode=supine; supine_min=120; seated_min=30"));
    QCOMPARE(kinds[1], QStringLiteral("posture_changed:seated"));
    QVERIFY2(kinds[2].startsWith(QStringLiteral("connection_lost:")), qPrintable(kinds[2]));
}

void RecordingWiringTest::faultShowsUnderTheHeader()
{
    QTemporaryDir dir;
    // A file where the data folder should be: recording cannot start.
    const QString blocked = dir.filePath(QStringLiteral("data"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Harness harness(blocked);
    QVERIFY(harness.screen->recordingBanner()->message().isEmpty());
    QTRY_VERIFY(harness.recorder->status().fault != RecordingFault::none);
    // Said in the user's language, with the retry that follows; the database's words in the tip.
    const AppLocalizations spanish{QLocale(QLocale::Spanish)};
    QCOMPARE(harness.screen->recordingBanner()->message(),
             spanish.text(QStringLiteral("recording_fault_read_only")) + QLatin1Char(' ')
                 + spanish.text(QStringLiteral("recording_retrying")));
    QCOMPARE(harness.screen->recordingBanner()->toolTip(), harness.recorder->status().faultDetail);
    // The live view goes on.
    emit harness.channels.last()->ready();
    harness.clock->advance(200ms);
    harness.deviceSends(2000);
    QCOMPARE(harness.screen->shownReading().pressures().first(), 2000);
    // The message follows the language.
    harness.bedside->setLocale(QLocale(QLocale::English));
    const AppLocalizations english{QLocale(QLocale::English)};
    QCOMPARE(harness.screen->recordingBanner()->message(),
             english.text(QStringLiteral("recording_fault_read_only")) + QLatin1Char(' ')
                 + english.text(QStringLiteral("recording_retrying")));
}

QTEST_MAIN(RecordingWiringTest)
#include "recording_wiring_test.moc"
