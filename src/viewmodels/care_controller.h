#pragma once

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "viewmodels/clock_and_timers.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

// The care strip's view-model: owns the repositioning model, feeds it the dashboard's readings,
// posture mode and data availability on the injected clock, ticks it once a second, and turns
// its events into alerts. Decision support only: it never changes what the care plan says.
class CareController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CareController)

public:
    static constexpr std::chrono::milliseconds tickPeriod{1000};

    CareController(std::shared_ptr<ClockAndTimers> clock, RepositionSettings settings,
                   PatientPostureMode mode, QObject *parent = nullptr);
    ~CareController() override;

    CareStatus status() const;
    const RepositionMonitor &monitor() const { return m_monitor; }
    const RepositionSettings &settings() const { return m_monitor.settings(); }
    Timestamp now() const { return m_clock->wallNow(); }

    void addReading(const MatReading &reading);
    void setPostureMode(PatientPostureMode mode);
    // `current`: readings are arriving and are fresh; `lastReading`: the newest one's time.
    void setDataAvailability(bool current, std::optional<Timestamp> lastReading);
    void setSettings(const RepositionSettings &settings);
    // The interval for one posture mode; false (nothing changed) when it is not a valid choice.
    bool setInterval(PatientPostureMode mode, std::chrono::minutes interval);
    void logRepositioning();
    // The carer's second step for a logged turn the mat did not confirm.
    void confirmUnseenTurn();
    // Takes back the last logged turn while that is still allowed.
    void undoLoggedTurn();
    void acknowledge();

signals:
    // Something on show changed (at least once a second: the countdown moves).
    void changed();
    // A new event, in order.
    void eventRecorded(const CareEvent &event);
    // A notification is due: the countdown entered overdue or severely overdue, or the level's
    // reminder came round (every 30 min overdue, every 15 min severely overdue).
    void alertRaised(CareState level);
    // The audible cue of a notification: the sound setting is on and no acknowledgement silences
    // the level.
    void soundCue();
    // The user changed the settings from the strip (the interval selector).
    void settingsChanged(const RepositionSettings &settings);

private:
    void afterInput();

    std::shared_ptr<ClockAndTimers> m_clock;
    RepositionMonitor m_monitor;
    quint64 m_announcedEvents = 0;
    std::unique_ptr<TimerHandle> m_ticker;
};
