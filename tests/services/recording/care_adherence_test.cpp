// Repositioning adherence and the longest time at pressure per zone, on a generated seated
// session with known turns, both from the figures and from the shift report's text.

#include "core/localization/app_localizations.h"
#include "services/recording/care_adherence.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/shift_report.h"

#include "support/manual_clock.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Load on the sacral band (rows 0-1) or on the left thigh band (rows 5-7, columns 0-3).
enum class Load { sacral, leftThigh };

MatReading loaded(Load load, Timestamp time)
{
    QList<int> cells(64, 0);
    for (int i = 0; i < 64; ++i) {
        const int row = i / 8;
        const int column = i % 8;
        if ((load == Load::sacral && row <= 1) || (load == Load::leftThigh && row >= 5 && column <= 3))
            cells[i] = 3000;
    }
    return MatReading(cells, QList<double>(6, 36.0), QList<bool>(6, true), time, false);
}

// 100 minutes, a reading every 10 s, the care plan's seated interval 30 minutes:
//   0:00 sacral; 20:00 to the thigh (turn seen at 20:20, on time);
//   65:00 back to sacral (turn seen at 65:20 after 45 min: late), logged by the carer at 65:40
//   (the same turn); 90:20 to the thigh (turn seen at 90:40, on time), but the thigh had only
//   25 min of relief: the countdown keeps the 45 min it already carried and is past due at once,
//   an interval due at the end; a turn logged at 95:00 that the mat never confirms (no turn: it
//   ends no interval); at 99:00 the mode changes to supine.
// Nothing says the start was seated but the change to supine: there are only two modes.
struct Scenario
{
    Timestamp start = ManualClock::wallOrigin() + 1h;
    QList<MatReading> readings;
    QList<RecordedEvent> events;

    Scenario()
    {
        for (int s = 0; s <= 100 * 60; s += 10) {
            Load load = Load::sacral;
            if ((s >= 20 * 60 && s < 65 * 60) || s >= 90 * 60 + 20)
                load = Load::leftThigh;
            readings << loaded(load, at(s));
        }
        events << RecordedEvent{at(65 * 60 + 40), QStringLiteral("reposition_logged"), {}}
               << RecordedEvent{at(95 * 60), QStringLiteral("reposition_logged"), {}}
               << RecordedEvent{at(99 * 60), QStringLiteral("posture_changed"),
                                QStringLiteral("supine")};
    }

    Timestamp at(int seconds) const { return start + std::chrono::seconds(seconds); }
};

RepositionSettings plan()
{
    RepositionSettings settings;
    settings.setInterval(PatientPostureMode::seated, 30min);
    settings.setHoldTime(PatientPostureMode::seated, 15s);
    return settings;
}

} // namespace

class CareAdherenceTest final : public QObject
{
    Q_OBJECT

private slots:
    void figuresOfAKnownSession();
    void postureAtTheStart_data();
    void postureAtTheStart();
    void reportShowsTheFigures();
};

void CareAdherenceTest::figuresOfAKnownSession()
{
    const Scenario scenario;
    const PatientPostureMode start
        = postureModeAt(scenario.events, scenario.start, PatientPostureMode::supine);
    QCOMPARE(start, PatientPostureMode::seated);
    CareAdherence adherence(plan(), start);
    qsizetype next = 0;
    for (const MatReading &reading : scenario.readings) {
        while (next < scenario.events.size() && scenario.events[next].time <= reading.timestamp())
            adherence.addEvent(scenario.events[next++]);
        adherence.addReading(reading);
    }
    adherence.finish(scenario.readings.last().timestamp());
    QCOMPARE(adherence.intervalsDue(), 4);
    QCOMPARE(adherence.turnsOnTime(), 2);
    const auto &zones = adherence.zones();
    // Sacral: 65:00 until the relief was confirmed at 90:40; the last reading still under pressure
    // is 90:30. The thigh: 20:00 until 65:20, last seen under pressure at 65:10.
    QCOMPARE(zones[std::size_t(CareZone::sacral)].longest, seconds(25 * 60 + 30));
    QCOMPARE(zones[std::size_t(CareZone::leftThigh)].longest, seconds(45 * 60 + 10));
    QCOMPARE(zones[std::size_t(CareZone::leftThigh)].mode, PatientPostureMode::seated);
    for (CareZone zone : {CareZone::leftMiddle, CareZone::rightMiddle, CareZone::rightThigh})
        QCOMPARE(zones[std::size_t(zone)].longest, seconds(0));

    // With the supine interval (120 min) by mistake, no interval would have run late.
    CareAdherence wrongMode(plan(), PatientPostureMode::supine);
    for (const MatReading &reading : scenario.readings)
        wrongMode.addReading(reading);
    wrongMode.finish(scenario.readings.last().timestamp());
    QCOMPARE(wrongMode.turnsOnTime(), wrongMode.intervalsDue());
}

void CareAdherenceTest::postureAtTheStart_data()
{
    QTest::addColumn<QStringList>("changes"); // "<minute>:<mode>"
    QTest::addColumn<int>("atMinute");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no change: the fallback") << QStringList{} << 0 << "supine";
    QTest::newRow("first change tells the mode before it")
        << QStringList{"10:seated", "20:supine"} << 0 << "supine";
    QTest::newRow("a change before the range start")
        << QStringList{"10:seated", "20:supine"} << 15 << "seated";
    QTest::newRow("unknown details are ignored")
        << QStringList{"5:standing", "10:supine"} << 0 << "seated";
}

void CareAdherenceTest::postureAtTheStart()
{
    QFETCH(QStringList, changes);
    QFETCH(int, atMinute);
    QFETCH(QString, expected);
    const Timestamp origin = fromMicroseconds(0);
    QList<RecordedEvent> events;
    for (const QString &change : changes) {
        const QStringList parts = change.split(u':');
        events << RecordedEvent{origin + minutes(parts[0].toInt()), QStringLiteral("posture_changed"),
                                parts[1]};
    }
    const PatientPostureMode mode
        = postureModeAt(events, origin + minutes(atMinute), PatientPostureMode::supine);
    QCOMPARE(mode == PatientPostureMode::seated ? QStringLiteral("seated") : QStringLiteral("supine"),
             expected);
}

void CareAdherenceTest::reportShowsTheFigures()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils is not installed");
    const Scenario scenario;
    QTemporaryDir dir;
    {
        ManualClock clock;
        RecordingSettings settings;
        settings.dataDir = dir.path();
        settings.sessionGap = 60min;
        Recorder recorder(settings, clock);
        qsizetype next = 0;
        for (const MatReading &reading : scenario.readings) {
            while (next < scenario.events.size()
                   && scenario.events[next].time <= reading.timestamp()) {
                clock.advance(scenario.events[next].time - clock.wallNow());
                recorder.recordEvent(scenario.events[next].kind, scenario.events[next].details);
                ++next;
            }
            clock.advance(reading.timestamp() - clock.wallNow());
            recorder.record(reading, QStringLiteral("ws://127.0.0.1:81"));
        }
        recorder.close();
        QCoreApplication::processEvents();
        // The logged turns carry no details: they must not stop the recording.
        QCOMPARE(recorder.status().fault, RecordingFault::none);
    }
    RecordingReader reader(dir.path());
    const SessionInfo session = reader.sessions().value(0);
    QCOMPARE(session.readingCount, scenario.readings.size());
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("report.pdf"));
    QCOMPARE(writeShiftReport(reader, session, pdf, AppLocalizations(QLocale(QLocale::English)), {},
                              {}, ShiftReportCare{plan(), PatientPostureMode::supine}),
             std::optional<RecordingError>());
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString loggedAt
        = QDateTime::fromMSecsSinceEpoch(toMicroseconds(scenario.events[0].time) / 1000,
                                         Qt::LocalTime)
              .toString(QStringLiteral("HH:mm:ss"));
    const QString content
        = QString::fromUtf8(text.readAllStandardOutput()).simplified(); // lines joined
    for (const QString &expected :
         {QStringLiteral("Turns on time / intervals due 2 of 4 (50 %)"),
          // The plan each stretch was judged by: nothing recorded says seated but the change.
          QStringLiteral("From the start Seated · turn every 30 min"),
          QStringLiteral("Lying down · turn every 2 h"),
          QStringLiteral("Longest time at pressure per zone"), QStringLiteral("sacrum / coccyx 0:25:30"),
          QStringLiteral("left thigh 0:45:10"), QStringLiteral("Never under pressure"),
          QStringLiteral("at or above 2200"),
          loggedAt + QStringLiteral(" Turn logged by a carer")}) {
        QVERIFY2(content.contains(expected), qPrintable(expected + QStringLiteral("\n") + content));
    }
}

QTEST_MAIN(CareAdherenceTest)
#include "care_adherence_test.moc"
