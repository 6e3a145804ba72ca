// Bytes the recorder writes per stored reading at the mat's rate (5 readings a second), read from
// /proc/self/io: `wchar` (bytes handed to write(), the log and the checkpoints together) and
// `write_bytes` (bytes sent to the storage device; 0 on a RAM-backed folder). Goal: at most 1.5 KB
// per reading, with a crash losing at most the commit interval (1 s).
//
// recording_io_bench [SECONDS [COMMIT_MS [DIR [PAGE_SIZE [ROW_EVERY]]]]]: runs SECONDS of real
// time (default 60), with the writer committing every COMMIT_MS (default 1000, as the window's
// recorder), in a new file in DIR (default a temporary folder; give one on the disk under test)
// with pages of PAGE_SIZE bytes (default 1024, as the window's recorder), updating the session
// row every ROW_EVERY commits (default 10, as the window's recorder).

#include "models/mat_reading.h"
#include "models/random_source.h"
#include "services/recording/recording_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct IoCounters
{
    qint64 wchar = 0;
    qint64 writeBytes = 0;
};

IoCounters readIo()
{
    IoCounters counters;
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return counters;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("wchar: "))
            counters.wchar = line.mid(7).toLongLong();
        else if (line.startsWith("write_bytes: "))
            counters.writeBytes = line.mid(13).toLongLong();
    }
    return counters;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int seconds = arguments.size() > 1 ? arguments[1].toInt() : 60;
    QTemporaryDir scratch;
    RecordingSettings settings;
    // By default the window's configuration (views/app_launcher.cpp).
    settings.commitInterval = std::chrono::milliseconds(1000);
    settings.pageSize = 1024;
    settings.sessionRowEveryCommits = 10;
    if (arguments.size() > 2)
        settings.commitInterval = std::chrono::milliseconds(arguments[2].toInt());
    settings.dataDir = arguments.size() > 3 ? arguments[3] : scratch.path();
    if (arguments.size() > 4)
        settings.pageSize = arguments[4].toInt();
    if (arguments.size() > 5)
        settings.sessionRowEveryCommits = arguments[5].toInt();
    QDir().mkpath(settings.dataDir);

    SystemRandomSource random(7);
    const Timestamp start = Timestamp(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()));
    qint64 readings = 0;
    IoCounters before;
    IoCounters after;
    {
        RecordingWriter writer(settings, start);
        writer.startSession(QStringLiteral("ws://127.0.0.1:1"), false);
        // A first reading creates the file, the tables and the session: counted apart.
        writer.pushReading(MatReading::simulated(random, start));
        std::this_thread::sleep_for(2 * settings.commitInterval + 200ms);
        before = readIo();
        auto next = std::chrono::steady_clock::now();
        for (int i = 1; i <= seconds * 5; ++i) {
            next += 200ms;
            std::this_thread::sleep_until(next);
            const MatReading simulated = MatReading::simulated(random, start + i * 200ms);
            if (writer.pushReading(MatReading(simulated.pressures(), simulated.temperatures(),
                                              simulated.ntcValid(), simulated.timestamp(), false)))
                ++readings;
        }
        writer.endSession(QStringLiteral("closed"));
        writer.stop();
        after = readIo();
    }
    const double perReadingWchar = double(after.wchar - before.wchar) / double(readings);
    const double perReadingDisk = double(after.writeBytes - before.writeBytes) / double(readings);
    std::printf("commit interval %lld ms, page size %d, session row every %d commits, %lld "
                "readings at 5/s in %d s\n",
                qint64(settings.commitInterval.count()), settings.pageSize,
                settings.sessionRowEveryCommits, readings, seconds);
    std::printf("written per stored reading: %.0f bytes (wchar), %.0f bytes (write_bytes)\n",
                perReadingWchar, perReadingDisk);
    std::printf("goal: at most 1536 bytes per reading: %s\n",
                perReadingWchar <= 1536 ? "met" : "NOT met");
    return perReadingWchar <= 1536 ? 0 : 1;
}
