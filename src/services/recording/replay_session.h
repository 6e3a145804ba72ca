#pragma once

#include "models/enums.h"
#include "models/high_pressure_streak.h"
#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "services/recording/recording_reader.h"
#include "services/recording/recording_types.h"
#include "services/sensor_history_service.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Why a recorded session cannot be replayed.
enum class ReplayOpenError { noRecordings, unreadable, unknownSession, noReadings };
// Catalog key of the reason.
QString replayOpenErrorKey(ReplayOpenError error);

// What the replay needs from the live side to show a moment as the dashboard showed it: the care
// settings in use (the intervals are not recorded) and the posture to assume when the record
// says nothing about it.
struct ReplayContext
{
    RepositionSettings careSettings;
    PatientPostureMode fallbackPosture = PatientPostureMode::supine;
};

// A recorded event that gets a mark on the replay's time line.
enum class ReplayMarkKind { turn, careAlert, care, connectionLost, connectionBack, posture };
struct ReplayMark
{
    Timestamp time;
    ReplayMarkKind kind;
    RecordedEvent event;
    // Care events read back, for naming them as the care log does.
    std::optional<CareEvent> care;
};
std::optional<ReplayMarkKind> replayMarkKind(const RecordedEvent &event);

// One recorded session seen at a movable position: the reading on show, the history, the
// high-pressure streak, the posture, the freshness of the data and the care strip's figures as
// the live dashboard had them at that moment.
//
// The history is rebuilt through the same SensorHistoryService the live view uses, so summaries
// and trend lines are identical. The live service keeps at most one reading a second, and which
// readings it kept depends on every reading since the session began; so opening the session walks
// the times of all its readings once (no cell is decoded) and keeps the times the live service
// kept. A seek then feeds only the readings from the last kept time 30 minutes before the
// position on, and the service's own rules reproduce the live one exactly. Moving forward by
// less than 30 minutes reads only the new readings.
//
// The care countdown, the last turn, acknowledgements, an empty mat (paused) and the care log come
// from the recorded care events (a few per hour, read once at opening), not from re-running the
// repositioning model over the whole session, so a seek costs the same at hour 1 and at hour 24.
// Time under pressure per zone is the one figure that needs the readings: a repositioning model
// fed the readings of the same 30-minute window gives it, so a zone loaded since before the window
// shows "at least" the window's length. The intervals are not recorded: the countdown is measured against
// the care settings in use now, and its state follows from it.
class ReplaySession final
{
    Q_DISABLE_COPY_MOVE(ReplaySession)

public:
    // No reading for this long before the position: the data was no longer current, as live.
    static constexpr std::chrono::milliseconds staleAfter{5000};
    // The live controller's cap on the streak.
    static constexpr int highPressureStreakCap = HighPressureStreak::cap;
    // A forward move longer than this is a seek: reading the window afresh costs less.
    static constexpr std::chrono::microseconds incrementalLimit = SensorHistoryService::retention;

    // Opens session `sessionId` of the data folder at its start; none and `error` set when the
    // session cannot be replayed. Walking the times of a long session takes a while (about 20 ms
    // per recorded hour); with `walkTimesNow` false it is left to keptTimes() on another thread,
    // and until setKeptTimes() the history is rebuilt from the 30 minutes before the position
    // alone, which may keep other readings than the live history did.
    static std::unique_ptr<ReplaySession> open(const QString &dataDir, qint64 sessionId,
                                               ReplayContext context,
                                               ReplayOpenError *error = nullptr,
                                               bool walkTimesNow = true);
    // The times the live history kept, for any thread (it opens its own connection); none when
    // `cancel` became true or the file could not be read.
    static std::optional<std::vector<qint64>> keptTimes(const QString &dataDir, qint64 sessionId,
                                                       const std::atomic_bool &cancel);
    void setKeptTimes(std::vector<qint64> times);
    bool hasExactHistory() const { return m_timesKnown; }
    const QString &dataDir() const { return m_dataDir; }

    const SessionInfo &info() const { return m_info; }
    // Every event of the session, in time order; and those that get a mark on the time line.
    const QList<RecordedEvent> &events() const { return m_events; }
    const QList<ReplayMark> &marks() const { return m_marks; }

    Timestamp position() const { return m_position; }
    // Rebuilds the state at `at` (clamped to the session). False on a read error.
    bool seek(Timestamp at);
    // Moves to `at`, reading only what is new when `at` lies a little ahead; otherwise a seek.
    bool advanceTo(Timestamp at);

    // The last reading at or before the position.
    const std::optional<MatReading> &reading() const { return m_reading; }
    const SensorHistoryService &history() const { return m_history; }
    int highPressureStreak() const { return m_streak.count(); }
    bool isHighPressureSustained() const { return m_streak.isSustained(); }
    PatientPostureMode postureMode() const { return postureAt(m_position); }
    bool hasCurrentData() const;
    std::optional<Timestamp> lastReadingTime() const;
    CareStatus careStatus() const;
    // The care log at the position, oldest first.
    std::deque<CareEvent> careEvents() const;
    PatientPostureMode postureAt(Timestamp at) const;

    // Readings decoded since opening: shows that playing reads each reading once.
    qint64 readingsDecoded() const { return m_decoded; }

private:
    ReplaySession(std::unique_ptr<RecordingReader> reader, QString dataDir, SessionInfo info,
                  ReplayContext context);
    bool loadEvents();
    static bool walkKeptTimes(RecordingReader &reader, qint64 sessionId,
                              std::vector<qint64> &times, const std::atomic_bool *cancel);
    void reset(Timestamp at);
    void feed(const MatReading &reading);
    bool readRange(Timestamp from, Timestamp to);
    bool lostAfterLastReading() const;
    std::vector<CareEvent>::const_iterator careEnd() const;

    std::unique_ptr<RecordingReader> m_reader;
    QString m_dataDir;
    SessionInfo m_info;
    ReplayContext m_context;
    QList<RecordedEvent> m_events;
    QList<ReplayMark> m_marks;
    // Times the live history kept (one a second at most), in order, as microseconds.
    std::vector<qint64> m_keptTimes;
    bool m_timesKnown = false;
    // Posture changes (time, new mode) and the mode before the first.
    std::vector<std::pair<Timestamp, PatientPostureMode>> m_postureChanges;
    PatientPostureMode m_initialPosture = PatientPostureMode::supine;
    std::vector<CareEvent> m_careEvents;
    std::vector<Timestamp> m_connectionLost;

    Timestamp m_position;
    std::optional<MatReading> m_reading;
    std::optional<Timestamp> m_firstFed;
    SensorHistoryService m_history;
    HighPressureStreak m_streak;
    std::unique_ptr<RepositionMonitor> m_zoneMonitor;
    qint64 m_decoded = 0;
};
