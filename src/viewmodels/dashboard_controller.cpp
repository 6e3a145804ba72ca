#include "viewmodels/dashboard_controller.h"

#include "core/logging/log_categories.h"
#include "models/frame_decoder.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/websocket_channel.h"

#include <QMetaType>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The close and timeout wording the operating system and the client use for a connection that
// timed out, Windows' "semaphore timeout" (errno 121) and its Spanish rendering among them.
bool isTimeoutDescription(const QString &text)
{
    if (text.contains(QLatin1String("errno = 121")))
        return true;
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("semaforo")) || lower.contains(QLatin1String("semaphore"))
           || lower.contains(QLatin1String("timed out"));
}

QString describeException(const std::exception &exception)
{
    const QString what = QString::fromLocal8Bit(exception.what());
    return what.isEmpty() ? QStringLiteral("Unexpected error") : what;
}

} // namespace

DashboardController::DashboardController(const QLocale &locale, DashboardControllerSeams seams,
                                         QObject *parent)
    : QObject(parent)
    , m_clock(std::move(seams.clock))
    , m_channelFactory(std::move(seams.channelFactory))
    , m_random(std::move(seams.random))
    , m_defaultSocketUrl(std::move(seams.defaultSocketUrl))
    , m_socketUrl(seams.initialSocketUrl.isEmpty() ? m_defaultSocketUrl
                                                   : std::move(seams.initialSocketUrl))
    , m_locale(locale)
{
    // Listeners in other threads, or connected with Qt::QueuedConnection, need the type known.
    qRegisterMetaType<MatReading>("MatReading");
    if (!m_clock)
        m_clock = std::make_shared<SystemClockAndTimers>();
    if (!m_channelFactory)
        m_channelFactory = [] { return std::make_unique<WebSocketChannel>(); };
    if (!m_random)
        m_random = std::make_shared<SystemRandomSource>();
}

DashboardController::~DashboardController()
{
    dispose();
    // Timer handles refer to the clock; let them go while it is certainly alive.
    m_simulationTimer.reset();
    m_publishTimer.reset();
    m_connectTimeoutTimer.reset();
}

SensorHistorySummary DashboardController::historySummary() const
{
    return m_historyService.summarize(m_historyWindow);
}

void DashboardController::safeNotify()
{
    if (!m_isDisposed)
        emit changed();
}

// ---- Connection state machine ----

void DashboardController::connect()
{
    if (m_isDisposed)
        return;
    const int generation = ++m_connectionGeneration;
    qCDebug(lcLink, "attempt %d: connecting to %s", generation, qPrintable(m_socketUrl));
    m_simulationTimer.reset();
    cancelSocketResources();
    m_isSimulating = false;
    m_connectionStatus = Esp32ConnectionStatus::connecting;
    m_errorMessage.reset();
    safeNotify();

    std::optional<QString> failure;
    try {
        const QUrl url(m_socketUrl, QUrl::StrictMode);
        if (!url.isValid()) {
            failure
                = url.errorString().isEmpty() ? QStringLiteral("Invalid URL") : url.errorString();
        } else if (std::unique_ptr<DeviceChannel> channel = m_channelFactory(); !channel) {
            failure = QStringLiteral("No WebSocket client is available");
        } else {
            channel->setParent(this);
            m_channel = channel.release();
            // Listen before opening: a channel may report at once.
            m_socketSubscription = {
                QObject::connect(m_channel, &DeviceChannel::ready, this,
                                 [this, generation] { readyStep(generation); }),
                QObject::connect(m_channel, &DeviceChannel::textMessageReceived, this,
                                 [this](const QString &message) {
                                     handleSocketMessage(decodeTextMessage(message, l10n()));
                                 }),
                QObject::connect(m_channel, &DeviceChannel::binaryMessageReceived, this,
                                 [this](const QByteArray &message) {
                                     handleSocketMessage(decodeBinaryMessage(message, l10n()));
                                 }),
                QObject::connect(m_channel, &DeviceChannel::failed, this,
                                 [this, generation](const QString &error) {
                                     handleSocketFailure(error, generation);
                                 }),
                QObject::connect(m_channel, &DeviceChannel::done, this,
                                 [this, generation] { doneStep(generation); }),
            };
            failure = m_channel->open(url);
            if (!failure && generation == m_connectionGeneration && m_channel) {
                m_connectTimeoutTimer = m_clock->startSingleShot(
                    readyTimeout, [this, generation] { timeoutStep(generation); });
            }
        }
    } catch (const std::exception &exception) {
        failure = describeException(exception);
    }

    if (failure) {
        // The attempt never started: nothing of it may linger.
        cancelSocketResources();
        m_connectionStatus = Esp32ConnectionStatus::error;
        m_errorMessage = friendlySocketError(*failure);
        safeNotify();
    }
}

void DashboardController::readyStep(int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    qCDebug(lcLink, "attempt %d: connected", generation);
    m_connectTimeoutTimer.reset();
    if (m_connectionStatus != Esp32ConnectionStatus::connected || m_errorMessage) {
        m_connectionStatus = Esp32ConnectionStatus::connected;
        m_errorMessage.reset();
        safeNotify();
    }
}

void DashboardController::timeoutStep(int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    ++m_connectionGeneration;
    // The client has no handshake time-out of its own: drop the half-open connection.
    if (m_channel)
        m_channel->abort();
    cancelSocketResources();
    m_connectionStatus = Esp32ConnectionStatus::error;
    m_errorMessage = l10n().text(QStringLiteral("socket_timeout"));
    safeNotify();
}

void DashboardController::doneStep(int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    m_connectTimeoutTimer.reset();
    // The channel stays until the next attempt, the simulation or dispose releases it, so that a
    // command still reaches the client (which refuses it) rather than vanishing.
    m_connectionStatus = Esp32ConnectionStatus::disconnected;
    safeNotify();
}

void DashboardController::handleSocketFailure(const QString &error, int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    qCDebug(lcLink, "attempt %d failed: %s", generation, qPrintable(error));
    // Every later callback of this attempt (a second error, the done event, a late ready signal,
    // the time-out) now finds its attempt outdated.
    ++m_connectionGeneration;
    cancelSocketResources();
    m_connectionStatus = Esp32ConnectionStatus::error;
    m_errorMessage = friendlySocketError(error);
    safeNotify();
}

void DashboardController::cancelSocketResources()
{
    m_connectTimeoutTimer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(m_socketSubscription))
        QObject::disconnect(connection);
    m_socketSubscription.clear();
    if (DeviceChannel *channel = std::exchange(m_channel, nullptr)) {
        channel->close();
        channel->retire();
    }
}

QString DashboardController::friendlySocketError(const QString &error) const
{
    if (isTimeoutDescription(error))
        return l10n().text(QStringLiteral("socket_unavailable"));
    return l10n().text(QStringLiteral("socket_error"), {{QStringLiteral("error"), error}});
}

// ---- Incoming messages ----

void DashboardController::handleSocketMessage(const FrameDecodeResult &decoded)
{
    if (decoded.isIgnored())
        return;
    if (decoded.isFailure()) {
        handleSocketFailedMessage(decoded.error());
        return;
    }
    try {
        handleSocketPayload(decoded.object());
        if (!m_isDisposed
            && (m_connectionStatus != Esp32ConnectionStatus::connected || m_errorMessage)) {
            m_connectionStatus = Esp32ConnectionStatus::connected;
            m_errorMessage.reset();
            safeNotify();
        }
    } catch (const std::exception &exception) {
        handleSocketFailedMessage(describeException(exception));
    }
}

void DashboardController::handleSocketFailedMessage(const QString &description)
{
    // The reason only: the frame itself may be large and is never logged whole.
    qCDebug(lcFrames, "frame rejected: %s", qPrintable(description.left(loggedFramePrefixLength * 2)));
    if (m_isDisposed || !shouldShowSocketParseError())
        return;
    m_errorMessage
        = l10n().text(QStringLiteral("discarded_data"), {{QStringLiteral("error"), description}});
    safeNotify();
}

bool DashboardController::shouldShowSocketParseError()
{
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    if (m_lastParseErrorAt && now - *m_lastParseErrorAt < minimumParseErrorInterval)
        return false;
    m_lastParseErrorAt = now;
    return true;
}

void DashboardController::handleSocketPayload(const QJsonObject &frame)
{
    // Metadata first: it stays taken even if the reading cannot be made.
    syncRemoteSourceMetadata(frame);
    if (isTelemetryPayload(frame))
        publishReading(MatReading::fromJson(frame, m_clock->wallNow()));
}

bool DashboardController::isTelemetryPayload(const QJsonObject &frame) const
{
    return ::isTelemetryPayload(frame);
}

void DashboardController::syncRemoteSourceMetadata(const QJsonObject &frame)
{
    const SourceMetadata metadata = sourceMetadataFromFrame(frame);
    if (m_isDisposed)
        return;
    if (metadata.mock == m_isRemoteMock && metadata.mode == m_remoteMode)
        return;
    m_isRemoteMock = metadata.mock;
    m_remoteMode = metadata.mode;
    safeNotify();
}

// ---- Publication ----

void DashboardController::publishReading(const MatReading &reading)
{
    if (reading.highPressurePointCount() == 0)
        m_highPressureStreak = 0;
    else
        m_highPressureStreak = std::min(m_highPressureStreak + 1, highPressureStreakCap);

    m_pendingReading = reading;
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    if (!m_lastPublishedAt || now - *m_lastPublishedAt >= minimumPublishInterval) {
        flushQueuedReading();
        return;
    }
    if (!m_publishTimer) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            minimumPublishInterval - (now - *m_lastPublishedAt));
        m_publishTimer = m_clock->startSingleShot(remaining, [this] { flushQueuedReading(); });
    }
}

void DashboardController::flushQueuedReading()
{
    m_publishTimer.reset();
    if (!m_pendingReading || m_isReadingsClosed)
        return;
    const MatReading reading = std::move(*m_pendingReading);
    m_pendingReading.reset();
    m_lastPublishedAt = m_clock->monotonicNow();
    m_historyService.record(reading);
    // Listeners hear of the reading from the event loop, after this step has returned, in the
    // order of publication (posted events to one receiver keep their order).
    QMetaObject::invokeMethod(
        this, [this, reading] { emit readingPublished(reading); }, Qt::QueuedConnection);
}

void DashboardController::publishSimulatedReading()
{
    try {
        publishReading(MatReading::simulated(*m_random, m_clock->wallNow()));
    } catch (const std::exception &) {
        // A reading that cannot be made is skipped; the next tick tries again.
    }
}

// ---- Lifetime ----

void DashboardController::dispose()
{
    if (m_isDisposed)
        return;
    m_isDisposed = true;
    ++m_connectionGeneration;
    m_simulationTimer.reset();
    m_publishTimer.reset();
    m_connectTimeoutTimer.reset();
    cancelSocketResources();
    m_isReadingsClosed = true;
    m_pendingReading.reset();
    // Queued behind any reading already published, so that listeners get those first.
    QMetaObject::invokeMethod(
        this, [this] { emit readingsClosed(); }, Qt::QueuedConnection);
    QObject::disconnect(this, &DashboardController::changed, nullptr, nullptr);
}

// ---- User operations ----

void DashboardController::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // A stored text was worded in the previous language.
    m_errorMessage.reset();
    safeNotify();
}

void DashboardController::setHistoryWindow(HistoryWindow window)
{
    if (window == m_historyWindow)
        return;
    m_historyWindow = window;
    safeNotify();
}

void DashboardController::setPostureMode(PatientPostureMode mode)
{
    if (mode == m_postureMode)
        return;
    m_postureMode = mode;
    safeNotify();
}

void DashboardController::toggleSimulation()
{
    if (m_isDisposed)
        return;
    if (m_isSimulating) {
        m_simulationTimer.reset();
        m_isSimulating = false;
        safeNotify();
        return;
    }
    // Outdate the current attempt before releasing it, so that its queued callbacks do nothing.
    ++m_connectionGeneration;
    cancelSocketResources();
    m_isSimulating = true;
    m_connectionStatus = Esp32ConnectionStatus::disconnected;
    m_errorMessage.reset();
    safeNotify();
    publishSimulatedReading();
    m_simulationTimer
        = m_clock->startPeriodic(simulationPeriod, [this] { publishSimulatedReading(); });
}

void DashboardController::setMockScenario(const QString &name)
{
    sendSocketCommand(QStringLiteral("mode:") + name);
}

void DashboardController::requestSnapshot()
{
    sendSocketCommand(QStringLiteral("snapshot"));
}

void DashboardController::sendSocketCommand(const QString &text)
{
    if (!m_channel || m_isSimulating) {
        m_errorMessage = l10n().text(QStringLiteral("no_active_socket"));
        safeNotify();
        return;
    }
    std::optional<QString> failure;
    try {
        failure = m_channel->sendText(text);
    } catch (const std::exception &exception) {
        failure = describeException(exception);
    }
    if (failure) {
        m_errorMessage
            = l10n().text(QStringLiteral("command_error"), {{QStringLiteral("error"), *failure}});
        safeNotify();
        return;
    }
    if (m_errorMessage) {
        m_errorMessage.reset();
        safeNotify();
    }
}

ApplyUrlResult DashboardController::applySocketUrl(const QString &text)
{
    const std::optional<QString> normalized = normalizeSocketUrl(text, m_defaultSocketUrl);
    if (!normalized) {
        m_errorMessage = l10n().text(QStringLiteral("invalid_url"));
        safeNotify();
        return ApplyUrlResult::invalid;
    }
    const QString &candidate = *normalized;
    if (candidate == m_socketUrl) {
        connect();
        return ApplyUrlResult::reconnected;
    }
    m_socketUrl = candidate;
    m_errorMessage.reset();
    safeNotify();
    connect();
    return ApplyUrlResult::applied;
}
