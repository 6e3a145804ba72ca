// Kills a process that is writing recordings (kill -9) at random moments and checks that the file
// opens, passes the integrity check and holds every reading up to the last committed batch.

#include "services/recording/recording_reader.h"

#include "services/recording/recording_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class RecordingCrashTest final : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterKeepsCommittedReadings();
};

namespace {

QString loadProgram()
{
    const QString buildDir = qEnvironmentVariable("VARNELO_BUILD_DIR");
    return buildDir.isEmpty()
               ? QString()
               : QDir(buildDir).filePath("tools/recording-load/varnelo-recording-load");
}

qint64 lastCommitted(const QByteArray &output)
{
    qint64 last = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("committed "))
            last = line.mid(10).toLongLong();
    }
    return last;
}

} // namespace

void RecordingCrashTest::killedWriterKeepsCommittedReadings()
{
    if (loadProgram().isEmpty())
        QSKIP("VARNELO_BUILD_DIR is not set; run through ctest");
    QTemporaryDir dir;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const QString path = QDir(dir.path()).filePath(recordingFileName());

    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.start(loadProgram(), {dir.path(), "2"});
        QVERIFY2(child.waitForStarted(15000), qPrintable(child.errorString()));
        // The first round waits for a first commit, so that at least one round has data; the
        // others are killed at any moment, start-up included.
        QByteArray output;
        if (round == 0) {
            QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("committed"),
                                     15000);
        }
        QTest::qWait(int(random.bounded(1500)));
        output += child.readAllStandardOutput();
        child.kill();
        QVERIFY(child.waitForFinished(15000));
        const qint64 committed = lastCommitted(output + child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError());

        if (!QFileInfo::exists(path)) {
            QCOMPARE(committed, 0);
            continue;
        }
        QCOMPARE(queryScalar(path, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        RecordingReader reader(dir.path());
        QVERIFY2(reader.isUsable(), qPrintable(reader.errorText()));
        const QList<SessionInfo> sessions = reader.sessions();
        qint64 stored = 0;
        if (!sessions.isEmpty() && committed > 0) {
            const SessionInfo &last = sessions.last();
            QVERIFY(last.endReason.isEmpty());
            const QList<MatReading> readings = reader.readings(last.id);
            stored = readings.size();
            QCOMPARE(last.readingCount, stored);
            if (stored > 0)
                QCOMPARE(last.end, readings.last().timestamp());
            // Reading n is stamped n microseconds after the run's first; all of 0..stored-1 are
            // there, with the cells they were written with.
            for (qint64 n = 0; n < stored; ++n) {
                const MatReading &reading = readings[n];
                QCOMPARE((reading.timestamp() - last.start).count(), n);
                QCOMPARE(reading.pressures()[5], int((n + 5) % 4096));
            }
        }
        QVERIFY2(stored >= committed,
                 qPrintable(QStringLiteral("round %1: %2 stored, %3 reported committed")
                                .arg(round)
                                .arg(stored)
                                .arg(committed)));
        // Sessions of earlier runs were closed as interrupted when the next run opened the file,
        // with their figures counted again from their readings (the row lags by a few commits).
        for (int i = 0; i + 1 < sessions.size(); ++i) {
            QCOMPARE(sessions[i].endReason, QStringLiteral("interrupted"));
            QCOMPARE(sessions[i].readingCount, reader.readingCount(sessions[i].id));
            const QList<MatReading> readings = reader.readings(sessions[i].id);
            if (!readings.isEmpty())
                QCOMPARE(sessions[i].end, readings.last().timestamp());
        }
    }
}

QTEST_GUILESS_MAIN(RecordingCrashTest)
#include "recording_crash_test.moc"
