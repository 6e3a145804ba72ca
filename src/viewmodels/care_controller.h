#pragma once

#include "models/mat_reading.h"
#include "models/reposition_monitor.h"
#include "core/clock_and_timers.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

// The care strip's view-model: owns the repositioning model, feeds it the dashboard's readings,
// posture mode and data availability on the injected clock, ticks it once a second, and turns
// its events into alerts. Decision support only: it never changes what the care plan says.
// Where the readings the care model follows come from. Each source has its own care model:
// simulated readings never count towards the patient's care.
enum class CareSource { device, simulation };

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
    // The care model of the current source.
    const RepositionMonitor &monitor() const { return *m_monitor; }
    const RepositionSettings &settings() const { return m_monitor->settings(); }
    Timestamp now() const { return m_clock->wallNow(); }
    // The care log: every source's events in the order they happened, oldest first, each marked
    // simulated or not by the source it came from; at most RepositionMonitor::eventCapacity.
    const std::deque<CareEvent> &events() const { return m_log; }

    CareSource source() const { return m_source; }
    // A change of source starts the care model afresh for the new source: no zone run, alert or
    // pending log carries over. The device's countdown resumes from where the device left it (its
    // last turn), or starts with no turn known.
    void setSource(CareSource source);
    // Readings of the other source are left out: they are not the followed person's.
    void addReading(const MatReading &reading);
    void setPostureMode(PatientPostureMode mode);
    // `current`: readings are arriving and are fresh; `lastReading`: the newest one's time.
    void setDataAvailability(bool current, std::optional<Timestamp> lastReading);
    // The user's change: a changed interval is written in the care log with its old and new value.
    void setSettings(const RepositionSettings &settings);
    // The stored settings taken up at start: nothing in the care plan changed, nothing is logged.
    void restoreSettings(const RepositionSettings &settings);
    // The interval for one posture mode; false (nothing changed) when it is not a valid choice.
    bool setInterval(PatientPostureMode mode, std::chrono::minutes interval);
    void logRepositioning();
    // The carer's second step for a logged turn the mat did not confirm.
    void confirmUnseenTurn();
    // Takes back the last logged turn while that is still allowed.
    void undoLoggedTurn();
    // A note the carer added: written in the care log beside the model's events.
    void addNote(const QString &text);
    void acknowledge();
    // The carer's skin check: a site marked reddened, or cleared. Kept until cleared, whatever
    // the source; written in the care log.
    void setSkinReddened(SkinSite site, bool reddened);
    // A ward station acknowledged this bed's alert `level`: written in the care log, nothing
    // else changes (the countdown, the alert and its sound stay the bed's own).
    void recordStationAcknowledgement(CareState level, const QString &station);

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
    void appendToLog(const CareEvent &event);

    std::shared_ptr<ClockAndTimers> m_clock;
    std::unique_ptr<RepositionMonitor> m_monitor;
    CareSource m_source = CareSource::device;
    // Where the device's countdown stood when the simulation took over.
    std::optional<CareResumePoint> m_deviceResume;
    std::deque<CareEvent> m_log;
    quint64 m_announcedEvents = 0;
    std::unique_ptr<TimerHandle> m_ticker;
};
