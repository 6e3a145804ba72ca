// A day at the bedside, compressed: 24 hours of telemetry at 8 frames a second go through the
// controller on a manual clock, with a malformed message now and then. The dashboard runs for
// whole shifts, so what must hold is what only a long run shows: the history stays bounded by
// count and by age, the high-pressure streak stops at its cap and still resets, every frame is
// published, no notice lingers, no timer piles up, and resident memory stops growing once the
// history is full.

#include "controller_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

// The sanitizer build runs several times slower; six hours there still cross the history's
// 30-minute bound many times over and reach the streak cap dozens of times.
constexpr std::chrono::hours soakDuration = underAddressSanitizer ? 6h : 24h;
constexpr std::chrono::milliseconds frameSpacing = 125ms;
constexpr qint64 framesPerHour = std::chrono::milliseconds(1h) / frameSpacing;
// Every this many frames one carries no high-pressure point, so the streak sits at its cap for a
// long stretch and then has to fall back to zero.
constexpr qint64 resetPeriod = 2500;
// Every this many frames a malformed message comes first: 6.6 s apart, so each one earns a notice.
constexpr qint64 malformedPeriod = 53;
// Resident memory may wobble with the allocator, but a leak of even a few bytes per frame would
// add tens of MiB over the day.
constexpr long residentGrowthLimitKiB = 4 * 1024;

const QString defaultUrl = QStringLiteral("ws://127.0.0.1:9");

// Varied frames, so that the stored entries differ. Variants repeat every 7 frames while the
// history keeps every 8th, so the stored readings cycle through all of them.
constexpr int highVariantCount = 7;

QString frameWithLoad(int variant, bool withHighPressure)
{
    QJsonArray pressures;
    for (int i = 0; i < MatReading::pressureCellCount; ++i)
        pressures.append((i * 97 + variant * 131) % 3400);
    if (withHighPressure)
        pressures[(variant * 9) % MatReading::pressureCellCount] = 3600 + variant * 50;
    QJsonArray temperatures;
    QJsonArray ntc;
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        temperatures.append(35.8 + 0.1 * ((i + variant) % 12));
        ntc.append(QJsonObject{{QStringLiteral("valid"), true}});
    }
    return frameText(QJsonObject{{QStringLiteral("p"), pressures},
                                 {QStringLiteral("t"), temperatures},
                                 {QStringLiteral("ntc"), ntc}});
}

// Resident set size in KiB, from /proc/self/statm (second field, in pages).
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

class ControllerSoakTest final : public QObject
{
    Q_OBJECT

private slots:
    void dayOfTelemetryStaysBounded();
};

void ControllerSoakTest::dayOfTelemetryStaysBounded()
{
    const auto clock = std::make_shared<ManualClock>();
    FakeChannels channels;
    DashboardController controller(QLocale(QLocale::English),
                                   fakeControllerSeams(channels, clock, 11, defaultUrl));
    controller.connect();
    FakeChannel *channel = channels.last();
    QVERIFY(channel);
    emit channel->ready();
    QCOMPARE(controller.connectionStatus(), Esp32ConnectionStatus::connected);

    qint64 delivered = 0;
    QObject::connect(&controller, &DashboardController::readingPublished, &controller,
                     [&delivered] { ++delivered; });
    qint64 notifications = 0;
    QObject::connect(&controller, &DashboardController::changed, &controller,
                     [&notifications] { ++notifications; });

    QList<QString> highFrames;
    for (int v = 0; v < highVariantCount; ++v)
        highFrames.append(frameWithLoad(v, true));
    const QString calmFrame = frameWithLoad(3, false);
    const QString cutOffFrame = highFrames.at(0).left(highFrames.at(0).size() / 2);
    const QString arrayFrame = QStringLiteral("[1,2,3]");
    const QByteArray invalidUtf8 = QByteArray("{\"p\": [\xff\xfe]}");

    const qint64 totalFrames = framesPerHour * soakDuration.count();
    qint64 goodFrames = 0;
    qint64 malformedSent = 0;
    int expectedStreak = 0;
    int capsReached = 0;
    int resetsFromCap = 0;
    std::vector<long> residentPerHour;
    QElapsedTimer wall;
    wall.start();

    for (qint64 frame = 0; frame < totalFrames; ++frame) {
        if (frame % malformedPeriod == malformedPeriod - 1) {
            switch ((frame / malformedPeriod) % 3) {
            case 0:
                emit channel->textMessageReceived(cutOffFrame);
                break;
            case 1:
                emit channel->textMessageReceived(arrayFrame);
                break;
            default:
                emit channel->binaryMessageReceived(invalidUtf8);
                break;
            }
            ++malformedSent;
            const std::optional<QString> notice = controller.errorMessage();
            if (!notice || !notice->startsWith(QStringLiteral("Discarded data: ")))
                QFAIL(qPrintable(QStringLiteral("no notice for the malformed message before "
                                                "frame %1")
                                     .arg(frame)));
        }

        const bool calm = frame % resetPeriod == resetPeriod - 1;
        emit channel->textMessageReceived(calm ? calmFrame
                                               : highFrames.at(int(frame % highVariantCount)));
        ++goodFrames;
        if (calm) {
            if (expectedStreak == DashboardController::highPressureStreakCap)
                ++resetsFromCap;
            expectedStreak = 0;
        } else {
            if (expectedStreak == DashboardController::highPressureStreakCap - 1)
                ++capsReached;
            expectedStreak
                = std::min(expectedStreak + 1, DashboardController::highPressureStreakCap);
        }
        if (controller.highPressureStreak() != expectedStreak) {
            QFAIL(qPrintable(QStringLiteral("streak %1 after frame %2, expected %3")
                                 .arg(controller.highPressureStreak())
                                 .arg(frame)
                                 .arg(expectedStreak)));
        }
        // A good frame is a sign of life: any notice goes at once.
        if (controller.errorMessage())
            QFAIL(qPrintable(QStringLiteral("notice still shown after frame %1").arg(frame)));

        clock->advance(frameSpacing);
        // Delivered for all receivers, as the event loop does: sending one receiver's events
        // leaves their slots in Qt's posted-event list, which then grows by every reading.
        if (frame % 8 == 7)
            QCoreApplication::sendPostedEvents();

        if ((frame + 1) % framesPerHour != 0)
            continue;

        // On the hour: the history and everything around it.
        QCoreApplication::sendPostedEvents();
        const auto &pressure = controller.historyService().pressureHistory();
        const auto &temperature = controller.historyService().temperatureHistory();
        QCOMPARE(pressure.size(), temperature.size());
        QVERIFY(pressure.size() <= SensorHistoryService::maxEntries);
        for (qsizetype i = 0; i < pressure.size(); ++i) {
            QCOMPARE(pressure.at(i).timestamp(), temperature.at(i).timestamp());
            if (i > 0)
                QVERIFY(pressure.at(i).timestamp() - pressure.at(i - 1).timestamp() >= 1s);
        }
        // Frames 125 ms apart put one reading in the store every second exactly, so a full
        // history is 1800 entries spanning 1799 s and ends within a second of now.
        QCOMPARE(pressure.size(), qsizetype(SensorHistoryService::maxEntries));
        QCOMPARE(pressure.last().timestamp() - pressure.first().timestamp(),
                 std::chrono::microseconds(1799s));
        QVERIFY(clock->wallNow() - pressure.last().timestamp() <= 1s);
        for (const HistoryWindow window : {HistoryWindow::fiveMinutes, HistoryWindow::tenMinutes,
                                           HistoryWindow::fifteenMinutes}) {
            const SensorHistorySummary summary = controller.historyService().summarize(window);
            QVERIFY(summary.isWindowComplete());
            QVERIFY(summary.pressureSampleCount() <= SensorHistoryService::maxEntries);
            QCOMPARE(summary.maxPressure(), 3600 + (highVariantCount - 1) * 50);
        }

        // Every frame 125 ms after the previous one is published at once; nothing waits.
        QCOMPARE(delivered, goodFrames);
        QCOMPARE(clock->activeTimerCount(), 1); // only the watch for stale data
        // Each malformed message shows one notice and the next frame clears it; nothing else
        // changes the visible state.
        // (and the first reading says once that the data is current).
        QCOMPARE(notifications, 2 * malformedSent + 1);
        QCOMPARE(controller.connectionStatus(), Esp32ConnectionStatus::connected);

        residentPerHour.push_back(residentKiB());
    }

    QVERIFY2(capsReached > 0 && resetsFromCap > 0, "the streak never sat at its cap and reset");

    QString samples;
    for (const long kib : residentPerHour)
        samples += QStringLiteral(" %1").arg(kib);
    qInfo("%lld frames (%lld malformed) over %lld simulated hours in %.1f s; "
          "resident KiB each hour:%s",
          static_cast<long long>(goodFrames), static_cast<long long>(malformedSent),
          static_cast<long long>(soakDuration.count()), double(wall.elapsed()) / 1000.0,
          qPrintable(samples));

    // The sanitizer holds freed blocks in quarantine on purpose, so resident memory says nothing
    // about leaks there; its leak checker does that job at exit.
    if (underAddressSanitizer)
        return;
    QVERIFY(residentPerHour.size() >= 2);
    QVERIFY(residentPerHour.front() > 0);
    // The first sample, an hour in, comes after the history filled at 30 minutes.
    const long baseline = residentPerHour.front();
    const long highest = *std::max_element(residentPerHour.begin(), residentPerHour.end());
    QVERIFY2(highest - baseline <= residentGrowthLimitKiB,
             qPrintable(QStringLiteral("resident memory grew by %1 KiB after the first hour")
                            .arg(highest - baseline)));
}

QTEST_GUILESS_MAIN(ControllerSoakTest)
#include "controller_soak_test.moc"
