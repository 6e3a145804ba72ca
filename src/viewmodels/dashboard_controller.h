#pragma once

#include "core/localization/app_localizations.h"
#include "models/enums.h"
#include "models/high_pressure_streak.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "models/sensor_history.h"
#include "services/sensor_history_service.h"
#include "core/clock_and_timers.h"
#include "viewmodels/data_freshness.h"
#include "viewmodels/device_channel.h"
#include "viewmodels/device_link.h"
#include "viewmodels/reading_pipeline.h"
#include "viewmodels/reconnect_backoff.h"
#include "viewmodels/socket_url.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

// The device's address on its own Wi-Fi access point.
inline constexpr char productionSocketUrl[] = "ws://192.168.4.1:81";

// What a DashboardController runs on. Every member left empty gets the production choice.
struct DashboardControllerSeams
{
    // The URL that a blank Apply URL restores, and that `connect` uses first unless
    // `initialSocketUrl` names another.
    QString defaultSocketUrl = QString::fromLatin1(productionSocketUrl);
    std::shared_ptr<ClockAndTimers> clock;
    // Makes the channel of each connection attempt; empty: WebSocketChannel.
    DeviceChannelFactory channelFactory;
    std::shared_ptr<RandomSource> random;
    // The URL of the first `connect` when it is not the default (the command line's or the last
    // one the user applied); empty: the default. Normalized by the caller (normalizeSocketUrl).
    // Last, so that brace-initialized seams keep their meaning.
    QString initialSocketUrl = {};
};

// The dashboard's view-model: the one object the screen binds to. It puts together the link to
// the device (DeviceLink), the automatic reconnection (ReconnectBackoff), the freshness of the
// data on show (DataFreshness) and the reading pipeline (ReadingPipeline: streak, throttle,
// history), runs the built-in simulation and holds the user's settings; each of those parts keeps
// its own rule, this class only says when the screen hears of a change.
//
// `changed()` is emitted synchronously, once for every visible change. Readings are announced by
// `readingPublished`, always delivered from the event loop after the publishing step returned,
// in publication order; `readingsClosed()` follows the last of them once the controller is
// disposed. Nothing throws; every failure the user must see ends up in `errorMessage()`.
class DashboardController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardController)

public:
    static constexpr std::chrono::milliseconds readyTimeout = DeviceLink::readyTimeout;
    static constexpr std::chrono::milliseconds minimumPublishInterval
        = ReadingPipeline::minimumPublishInterval;
    static constexpr std::chrono::milliseconds minimumParseErrorInterval
        = DeviceLink::minimumParseErrorInterval;
    static constexpr std::chrono::milliseconds simulationPeriod{650};
    static constexpr int highPressureStreakCap = HighPressureStreak::cap;
    // Without a telemetry frame for this long, a connected device's readings are no longer current.
    static constexpr std::chrono::milliseconds staleDataAfter = DataFreshness::staleAfter;
    // Waits before the automatic connection attempts after a loss: 2, 4, 8, 16 s, then every 30 s.
    static constexpr std::array<std::chrono::milliseconds, 5> reconnectDelays
        = ReconnectBackoff::delays;

    // Does not connect: the owner calls connect() when it is ready to show the outcome.
    explicit DashboardController(const QLocale &locale, DashboardControllerSeams seams = {},
                                 QObject *parent = nullptr);
    ~DashboardController() override;

    // State shown by the dashboard.
    Esp32ConnectionStatus connectionStatus() const { return m_link.status(); }
    // A finished, localized text, or none.
    std::optional<QString> errorMessage() const { return m_link.errorMessage(); }
    bool isSimulating() const { return m_isSimulating; }
    int highPressureStreak() const { return m_pipeline.streak().count(); }
    bool isHighPressureSustained() const { return m_pipeline.streak().isSustained(); }
    QString socketUrl() const { return m_link.url(); }
    QString defaultSocketUrl() const { return m_link.defaultUrl(); }
    bool isRemoteMock() const { return m_link.isRemoteMock(); }
    std::optional<QString> remoteMode() const { return m_link.remoteMode(); }
    PatientPostureMode postureMode() const { return m_postureMode; }
    HistoryWindow historyWindow() const { return m_historyWindow; }
    QLocale locale() const { return m_locale; }
    bool isDisposed() const { return m_isDisposed; }
    // Number of the current connection attempt.
    int connectionGeneration() const { return m_link.generation(); }
    // Qt's own description of the last link failure whose text was replaced by a catalog text
    // (for a tooltip and the log); none when the shown error is not such a failure.
    std::optional<QString> errorDetail() const { return m_link.errorDetail(); }

    // Whether the reading on show is the patient's now: a reading was published and its source is
    // live (the simulation running, or the device connected and sending telemetry within the last
    // five seconds). False before the first reading, while connecting, disconnected or in error,
    // and after five seconds of silence; true again as soon as a new reading arrives. Every change
    // is announced by changed().
    bool hasCurrentData() const;
    // Timestamp of the newest published reading; none before the first. Its first value and every
    // change of hasCurrentData() are announced by changed(); later readings by readingPublished
    // (a notification per reading would refresh the whole screen at the reading rate).
    std::optional<Timestamp> lastReadingTime() const { return m_pipeline.lastReadingTime(); }

    // Whether the controller tries again by itself after the link is lost (on by default).
    bool autoReconnect() const { return m_backoff.isEnabled(); }
    void setAutoReconnect(bool enabled);
    // Whether an automatic attempt is scheduled, and how many have been made since the last
    // success or user action.
    bool isReconnectScheduled() const { return m_backoff.isScheduled(); }
    int automaticAttemptCount() const { return m_backoff.attemptCount(); }

    // The time source the controller runs on, shared with whatever must keep time alongside it.
    const std::shared_ptr<ClockAndTimers> &clock() const { return m_clock; }

    const SensorHistoryService &historyService() const { return m_pipeline.history(); }
    // The history summarized over the selected window, computed afresh at every call.
    SensorHistorySummary historySummary() const;

    // Starts a new connection attempt to socketUrl(); stops a running simulation. The outcome
    // arrives later through the state. Does nothing once disposed.
    void connect();
    // Ends the controller for good: no notification, publication or reconnection afterwards.
    void dispose();

    void setLocale(const QLocale &locale);
    void setHistoryWindow(HistoryWindow window);
    void setPostureMode(PatientPostureMode mode);
    void toggleSimulation();
    // Asks a device that plays test data to switch to the scenario `name` ("mode:<name>").
    void setMockScenario(const QString &name);
    // Asks the device for a reading now ("snapshot").
    void requestSnapshot();
    // A snapshot was sent and its answer is awaited: until the next telemetry frame, at most
    // snapshotBusyTimeout (for the button's busy state).
    bool isSnapshotPending() const { return m_link.isSnapshotPending(); }
    static constexpr std::chrono::milliseconds snapshotBusyTimeout = DeviceLink::snapshotBusyTimeout;
    // Takes the URL the user typed: blank restores the default, a missing "ws://" or "wss://"
    // prefix is added. Connects when the result is a ws or wss URL with a host.
    ApplyUrlResult applySocketUrl(const QString &text);

signals:
    void changed();
    void readingPublished(const MatReading &reading);
    void readingsClosed();
    // A frame was discarded (malformed, not an object, not a usable reading). Sent for every one,
    // while the user-visible notice is rate-limited; `reason` is the decoder's description.
    void frameDiscarded(const QString &reason);

private:
    void safeNotify();
    void startAttempt();
    void automaticAttempt();
    void freshnessLost();
    void publishReading(const MatReading &reading);
    void publishSimulatedReading();

    std::shared_ptr<ClockAndTimers> m_clock;
    std::shared_ptr<RandomSource> m_random;
    QLocale m_locale;
    DeviceLink m_link;
    ReconnectBackoff m_backoff;
    DataFreshness m_freshness;
    ReadingPipeline m_pipeline;

    std::unique_ptr<TimerHandle> m_simulationTimer;
    bool m_isSimulating = false;
    // Set while the first simulated reading is taken, so that listeners are told of the start once.
    bool m_isStartingSimulation = false;
    PatientPostureMode m_postureMode = PatientPostureMode::supine;
    HistoryWindow m_historyWindow = HistoryWindow::fiveMinutes;
    bool m_isDisposed = false;

    // What listeners were last told, so that a change in freshness is announced exactly once.
    bool m_notifiedCurrent = false;
    bool m_notifiedHadReading = false;
};
