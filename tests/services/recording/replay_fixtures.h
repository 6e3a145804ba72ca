#pragma once

// A recorded session for the replay tests, written through the real writer: about 40 minutes of
// readings every ~200 ms with an irregular jitter (so which readings the live history keeps
// depends on every one before), high-pressure runs, a gap of 20 s, and the events the dashboard
// records around them.

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_types.h"
#include "services/recording/recording_writer.h"

#include <QList>

#include <chrono>

struct ReplayFixture
{
    static Timestamp start() { return Timestamp(std::chrono::seconds(1'767'254'400)); }
    static constexpr std::chrono::minutes length{40};
    // No reading from gapStart (exclusive) until gapStart + 20 s.
    static Timestamp gapStart() { return start() + std::chrono::minutes(25); }
    static constexpr std::chrono::seconds gapLength{20};

    QList<MatReading> readings;
    QList<RecordedEvent> events;
    qint64 sessionId = 0;

    static MatReading readingAt(int n, Timestamp time)
    {
        QList<int> cells;
        // Runs of high pressure (a cell above 3500) of varying length.
        const bool high = (n / 7) % 3 == 0;
        for (int i = 0; i < MatReading::pressureCellCount; ++i)
            cells.append(high && i == 9 ? 3900 : (n * 53 + i * 311) % 3400);
        QList<double> temperatures;
        QList<bool> valid;
        for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
            temperatures.append(35.0 + ((n / 50) % 30) / 10.0 + i * 0.1);
            valid.append(i != 3);
        }
        return MatReading(cells, temperatures, valid, time, false);
    }

    static RecordedEvent event(std::chrono::seconds at, const char *kind, const char *details = "")
    {
        return RecordedEvent {start() + at, QString::fromLatin1(kind), QString::fromLatin1(details)};
    }

    // Writes the session into `dataDir` and returns its number.
    void write(const QString &dataDir)
    {
        using namespace std::chrono;
        for (int n = 0;; ++n) {
            const Timestamp at = start() + milliseconds(n * 200 + (n * 7919) % 97);
            if (at - start() > length)
                break;
            if (at > gapStart() && at < gapStart() + gapLength)
                continue;
            readings.append(readingAt(n, at));
        }
        // As the live care model would have recorded them with the default seated interval of
        // 30 minutes: due soon 7.5 minutes before, overdue after.
        events = {
            event(seconds(60), "posture_changed", "seated"),
            event(seconds(1350), "care_state", "on_schedule -> due_soon"),
            event(seconds(1500) + seconds(2), "connection_lost", "gone"),
            event(seconds(1500) + seconds(19), "connection_back", "ws://127.0.0.1:9"),
            event(seconds(1801), "care_state", "due_soon -> overdue"),
            event(seconds(1830), "care_alert_acknowledged", "overdue"),
            RecordedEvent {start() + seconds(1900), QStringLiteral("reposition_detected"),
                           QStringLiteral("zone=")
                               + careZoneKey(CareZone::leftMiddle, PatientPostureMode::seated)},
            event(seconds(1900), "care_state", "overdue -> on_schedule"),
            event(seconds(2000), "reposition_logged", ""),
            event(seconds(2121), "care_log_not_confirmed", "logged_at=08:33:20"),
            event(seconds(2200), "posture_changed", "supine"),
            event(seconds(2300), "language_changed", "en"),
        };
        RecordingSettings settings;
        settings.dataDir = dataDir;
        settings.retention = days(100000);
        settings.queueCapacity = 1 << 20;
        RecordingWriter writer(settings, start());
        writer.startSession(QStringLiteral("ws://127.0.0.1:9"), false);
        int nextEvent = 0;
        for (const MatReading &reading : std::as_const(readings)) {
            while (nextEvent < events.size() && events[nextEvent].time <= reading.timestamp())
                writer.pushEvent(events[nextEvent++]);
            writer.pushReading(reading);
        }
        writer.endSession(QStringLiteral("closed"));
        writer.stop();
        RecordingReader reader(dataDir);
        sessionId = reader.sessions().value(0).id;
    }
};
