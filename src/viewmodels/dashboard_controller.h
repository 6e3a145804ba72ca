#pragma once

#include "core/localization/app_localizations.h"
#include "models/enums.h"
#include "models/mat_reading.h"
#include "models/random_source.h"
#include "models/sensor_history.h"
#include "services/sensor_history_service.h"
#include "viewmodels/clock_and_timers.h"
#include "viewmodels/device_channel.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class FrameDecodeResult;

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

// The dashboard's view-model: owns the link to the device and its connection state machine,
// turns frames into readings, throttles and publishes them, keeps their history, runs the
// built-in simulation, sends device commands and holds the user's settings.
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
    static constexpr std::chrono::milliseconds readyTimeout{4000};
    static constexpr std::chrono::milliseconds minimumPublishInterval{120};
    static constexpr std::chrono::milliseconds minimumParseErrorInterval{2000};
    static constexpr std::chrono::milliseconds simulationPeriod{650};
    static constexpr int highPressureStreakCap = 999;

    // Does not connect: the owner calls connect() when it is ready to show the outcome.
    explicit DashboardController(const QLocale &locale, DashboardControllerSeams seams = {},
                                 QObject *parent = nullptr);
    ~DashboardController() override;

    // State shown by the dashboard.
    Esp32ConnectionStatus connectionStatus() const { return m_connectionStatus; }
    // A finished, localized text, or none.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool isSimulating() const { return m_isSimulating; }
    int highPressureStreak() const { return m_highPressureStreak; }
    QString socketUrl() const { return m_socketUrl; }
    QString defaultSocketUrl() const { return m_defaultSocketUrl; }
    bool isRemoteMock() const { return m_isRemoteMock; }
    std::optional<QString> remoteMode() const { return m_remoteMode; }
    PatientPostureMode postureMode() const { return m_postureMode; }
    HistoryWindow historyWindow() const { return m_historyWindow; }
    QLocale locale() const { return m_locale; }
    bool isDisposed() const { return m_isDisposed; }
    // Number of the current connection attempt.
    int connectionGeneration() const { return m_connectionGeneration; }

    const SensorHistoryService &historyService() const { return m_historyService; }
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
    // Takes the URL the user typed: blank restores the default, a missing "ws://" or "wss://"
    // prefix is added. Connects when the result is a ws or wss URL with a host.
    ApplyUrlResult applySocketUrl(const QString &text);

signals:
    void changed();
    void readingPublished(const MatReading &reading);
    void readingsClosed();

private:
    AppLocalizations l10n() const { return AppLocalizations(m_locale); }
    void safeNotify();

    void readyStep(int generation);
    void timeoutStep(int generation);
    void doneStep(int generation);
    void handleSocketFailure(const QString &error, int generation);
    void cancelSocketResources();
    QString friendlySocketError(const QString &error) const;

    void handleSocketMessage(const FrameDecodeResult &decoded);
    void handleSocketFailedMessage(const QString &description);
    bool shouldShowSocketParseError();
    void handleSocketPayload(const QJsonObject &frame);
    bool isTelemetryPayload(const QJsonObject &frame) const;
    void syncRemoteSourceMetadata(const QJsonObject &frame);

    void publishReading(const MatReading &reading);
    void flushQueuedReading();
    void publishSimulatedReading();
    void sendSocketCommand(const QString &text);

    std::shared_ptr<ClockAndTimers> m_clock;
    DeviceChannelFactory m_channelFactory;
    std::shared_ptr<RandomSource> m_random;
    QString m_defaultSocketUrl;

    SensorHistoryService m_historyService;
    bool m_isReadingsClosed = false;

    // The current attempt's channel (a child of this object), the connections that listen to it,
    // and its ready time-out: released together.
    DeviceChannel *m_channel = nullptr;
    QList<QMetaObject::Connection> m_socketSubscription;
    std::unique_ptr<TimerHandle> m_connectTimeoutTimer;

    std::unique_ptr<TimerHandle> m_simulationTimer;
    std::unique_ptr<TimerHandle> m_publishTimer;
    std::optional<MatReading> m_pendingReading;
    // Monotonic times.
    std::optional<std::chrono::nanoseconds> m_lastPublishedAt;
    std::optional<std::chrono::nanoseconds> m_lastParseErrorAt;

    Esp32ConnectionStatus m_connectionStatus = Esp32ConnectionStatus::connecting;
    std::optional<QString> m_errorMessage;
    bool m_isSimulating = false;
    int m_highPressureStreak = 0;
    int m_connectionGeneration = 0;
    QString m_socketUrl;
    bool m_isRemoteMock = false;
    std::optional<QString> m_remoteMode;
    PatientPostureMode m_postureMode = PatientPostureMode::supine;
    HistoryWindow m_historyWindow = HistoryWindow::fiveMinutes;
    bool m_isDisposed = false;
    QLocale m_locale;
};
