#include "viewmodels/dashboard_controller.h"

#include "core/logging/log_categories.h"
#include "models/frame_decoder.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/websocket_channel.h"

#include <QLoggingCategory>
#include <QMetaType>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Catalog text for each kind of link failure the user can act on.
const char *failureKey(DeviceLinkError kind)
{
    switch (kind) {
    case DeviceLinkError::connectionRefused:
        return "link_error_refused";
    case DeviceLinkError::hostNotFound:
        return "link_error_host_not_found";
    case DeviceLinkError::networkUnreachable:
        return "link_error_network_unreachable";
    case DeviceLinkError::timedOut:
        return "socket_unavailable";
    case DeviceLinkError::remoteClosed:
        return "link_error_remote_closed";
    case DeviceLinkError::messageTooBig:
        return "link_error_message_too_big";
    case DeviceLinkError::protocolError:
        return "link_error_protocol";
    case DeviceLinkError::tlsError:
        return "link_error_tls";
    case DeviceLinkError::other:
        break;
    }
    return nullptr;
}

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
    m_staleTimer.reset();
    m_reconnectTimer.reset();
    m_snapshotTimer.reset();
}

SensorHistorySummary DashboardController::historySummary() const
{
    return m_historyService.summarize(m_historyWindow);
}

void DashboardController::safeNotify()
{
    if (m_isDisposed)
        return;
    updateReconnectSchedule();
    m_notifiedCurrent = hasCurrentData();
    m_notifiedHadReading = m_lastReadingTime.has_value();
    emit changed();
}

void DashboardController::setError(const QString &text, std::optional<QString> detail)
{
    m_errorMessage = text;
    m_errorDetail = std::move(detail);
}

void DashboardController::clearError()
{
    m_errorMessage.reset();
    m_errorDetail.reset();
}

bool DashboardController::hasCurrentData() const
{
    return m_lastReadingTime && m_isFrameRecent
           && (m_isSimulating || m_connectionStatus == Esp32ConnectionStatus::connected);
}

// ---- Automatic reconnection ----

void DashboardController::setAutoReconnect(bool enabled)
{
    if (enabled == m_autoReconnect)
        return;
    m_autoReconnect = enabled;
    safeNotify();
}

void DashboardController::resetReconnectBackoff()
{
    m_automaticAttempts = 0;
    m_reconnectTimer.reset();
}

// Called before every notification: a lost link (and no simulation) schedules the next try; any
// other state cancels a scheduled one.
void DashboardController::updateReconnectSchedule()
{
    const bool lost = m_connectionStatus == Esp32ConnectionStatus::disconnected
                      || m_connectionStatus == Esp32ConnectionStatus::error;
    if (!m_autoReconnect || m_isDisposed || m_isSimulating || !lost) {
        m_reconnectTimer.reset();
        return;
    }
    if (m_reconnectTimer)
        return;
    const auto delay
        = reconnectDelays[std::min<std::size_t>(m_automaticAttempts, reconnectDelays.size() - 1)];
    m_reconnectTimer = m_clock->startSingleShot(delay, [this] { reconnectStep(); });
}

void DashboardController::reconnectStep()
{
    // Destroying the handle from inside its own callback is harmless; the attempt may schedule
    // the next one.
    m_reconnectTimer.reset();
    if (m_isDisposed || m_isSimulating || !m_autoReconnect)
        return;
    ++m_automaticAttempts;
    qCInfo(lcLink) << "Automatic connection attempt" << m_automaticAttempts << "to"
                          << m_socketUrl;
    startAttempt();
}

// ---- Data freshness ----

void DashboardController::checkStaleData()
{
    m_staleTimer.reset();
    if (m_isDisposed || !m_lastFrameAt)
        return;
    const std::chrono::nanoseconds silence = m_clock->monotonicNow() - *m_lastFrameAt;
    if (silence < staleDataAfter) {
        // Frames kept coming: look again when the newest of them would be five seconds old.
        const auto remaining
            = std::chrono::ceil<std::chrono::milliseconds>(staleDataAfter - silence);
        m_staleTimer = m_clock->startSingleShot(remaining, [this] { checkStaleData(); });
        return;
    }
    m_isFrameRecent = false;
    if (m_notifiedCurrent != hasCurrentData())
        safeNotify();
}

// ---- Connection state machine ----

void DashboardController::connect()
{
    if (m_isDisposed)
        return;
    resetReconnectBackoff();
    startAttempt();
}

void DashboardController::startAttempt()
{
    if (m_isDisposed)
        return;
    const int generation = ++m_connectionGeneration;
    qCDebug(lcLink, "attempt %d: connecting to %s", generation, qPrintable(m_socketUrl));
    m_simulationTimer.reset();
    cancelSocketResources();
    m_isSimulating = false;
    // Whatever is on show came from before this attempt.
    m_isFrameRecent = false;
    m_staleTimer.reset();
    m_connectionStatus = Esp32ConnectionStatus::connecting;
    clearError();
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
                                 [this, generation](const QString &error, DeviceLinkError kind) {
                                     handleSocketFailure(error, kind, generation);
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
        qCWarning(lcLink) << "Cannot open" << m_socketUrl << ":" << *failure;
        m_connectionStatus = Esp32ConnectionStatus::error;
        setError(friendlySocketError(*failure), *failure);
        safeNotify();
    }
}

void DashboardController::readyStep(int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    qCDebug(lcLink, "attempt %d: connected", generation);
    m_connectTimeoutTimer.reset();
    m_automaticAttempts = 0;
    if (m_connectionStatus != Esp32ConnectionStatus::connected || m_errorMessage) {
        m_connectionStatus = Esp32ConnectionStatus::connected;
        clearError();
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
    qCWarning(lcLink) << "No handshake from" << m_socketUrl << "within" << readyTimeout.count()
                             << "ms";
    m_connectionStatus = Esp32ConnectionStatus::error;
    setError(l10n().text(QStringLiteral("socket_timeout")));
    safeNotify();
}

void DashboardController::doneStep(int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    m_connectTimeoutTimer.reset();
    // The channel stays until the next attempt, the simulation or dispose releases it, so that a
    // command still reaches the client (which refuses it) rather than vanishing.
    qCInfo(lcLink) << "The device closed the connection to" << m_socketUrl;
    m_connectionStatus = Esp32ConnectionStatus::disconnected;
    safeNotify();
}

void DashboardController::handleSocketFailure(const QString &error, DeviceLinkError kind,
                                              int generation)
{
    if (m_isDisposed || generation != m_connectionGeneration)
        return;
    qCDebug(lcLink, "attempt %d failed: %s", generation, qPrintable(error));
    // Every later callback of this attempt (a second error, the done event, a late ready signal,
    // the time-out) now finds its attempt outdated.
    ++m_connectionGeneration;
    cancelSocketResources();
    qCWarning(lcLink) << "Link to" << m_socketUrl << "failed:" << error;
    m_connectionStatus = Esp32ConnectionStatus::error;
    setError(friendlySocketError(error, kind), error);
    safeNotify();
}

void DashboardController::cancelSocketResources()
{
    m_connectTimeoutTimer.reset();
    m_snapshotTimer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(m_socketSubscription))
        QObject::disconnect(connection);
    m_socketSubscription.clear();
    if (DeviceChannel *channel = std::exchange(m_channel, nullptr)) {
        channel->close();
        channel->retire();
    }
}

QString DashboardController::friendlySocketError(const QString &error, DeviceLinkError kind) const
{
    if (const char *key = failureKey(kind))
        return l10n().text(QString::fromLatin1(key));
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
            clearError();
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
    if (m_isDisposed)
        return;
    emit frameDiscarded(description);
    if (m_isDisposed || !shouldShowSocketParseError())
        return;
    qCInfo(lcLink) << "Discarded data:" << description;
    setError(
        l10n().text(QStringLiteral("discarded_data"), {{QStringLiteral("error"), description}}));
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
    // A streak of one source says nothing about the other.
    const ReadingSource source
        = reading.isSimulated() ? ReadingSource::simulation : ReadingSource::device;
    if (source != m_streakSource) {
        m_streakSource = source;
        m_highPressureStreak.reset();
    }
    const std::chrono::nanoseconds frameAt = m_clock->monotonicNow();
    m_lastFrameAt = frameAt;
    m_isFrameRecent = true;
    if (!m_staleTimer)
        m_staleTimer = m_clock->startSingleShot(staleDataAfter, [this] { checkStaleData(); });
    // The answer to a snapshot (or any frame after it) ends the wait.
    const bool snapshotAnswered = m_snapshotTimer && source == ReadingSource::device;
    if (snapshotAnswered)
        m_snapshotTimer.reset();

    m_highPressureStreak.add(reading.highPressurePointCount() > 0);

    m_pendingReading = reading;
    const std::chrono::nanoseconds now = frameAt;
    if (!m_lastPublishedAt || now - *m_lastPublishedAt >= minimumPublishInterval) {
        flushQueuedReading();
    } else if (!m_publishTimer) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            minimumPublishInterval - (now - *m_lastPublishedAt));
        m_publishTimer = m_clock->startSingleShot(remaining, [this] { flushQueuedReading(); });
    }
    // Listeners hear when the data becomes current again or the first reading arrives, not of
    // every reading (that is readingPublished's job).
    if (!m_isStartingSimulation
        && (snapshotAnswered || m_notifiedCurrent != hasCurrentData()
            || m_notifiedHadReading != m_lastReadingTime.has_value()))
        safeNotify();
}

void DashboardController::flushQueuedReading()
{
    m_publishTimer.reset();
    if (!m_pendingReading || m_isReadingsClosed)
        return;
    const MatReading reading = std::move(*m_pendingReading);
    m_pendingReading.reset();
    m_lastPublishedAt = m_clock->monotonicNow();
    m_lastReadingTime = reading.timestamp();
    // The history is a record of one source: simulated figures never mix with the patient's.
    const ReadingSource source
        = reading.isSimulated() ? ReadingSource::simulation : ReadingSource::device;
    if (m_historySource != ReadingSource::none && source != m_historySource)
        m_historyService = SensorHistoryService();
    m_historySource = source;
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
    m_staleTimer.reset();
    m_reconnectTimer.reset();
    m_snapshotTimer.reset();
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
    clearError();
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
    resetReconnectBackoff();
    if (m_isSimulating) {
        m_simulationTimer.reset();
        m_isSimulating = false;
        m_isFrameRecent = false;
        m_staleTimer.reset();
        safeNotify();
        return;
    }
    // Outdate the current attempt before releasing it, so that its queued callbacks do nothing.
    ++m_connectionGeneration;
    cancelSocketResources();
    m_isSimulating = true;
    m_connectionStatus = Esp32ConnectionStatus::disconnected;
    clearError();
    // The first simulated reading is taken before listeners hear of the start, so that they are
    // told once and find current data (it reaches readingPublished after this returns).
    m_isStartingSimulation = true;
    publishSimulatedReading();
    m_isStartingSimulation = false;
    safeNotify();
    m_simulationTimer
        = m_clock->startPeriodic(simulationPeriod, [this] { publishSimulatedReading(); });
}

void DashboardController::setMockScenario(const QString &name)
{
    sendSocketCommand(QStringLiteral("mode:") + name);
}

void DashboardController::requestSnapshot()
{
    if (!sendSocketCommand(QStringLiteral("snapshot")) || m_isDisposed)
        return;
    const bool wasPending = isSnapshotPending();
    m_snapshotTimer = m_clock->startSingleShot(snapshotBusyTimeout, [this] {
        m_snapshotTimer.reset();
        safeNotify();
    });
    if (!wasPending)
        safeNotify();
}

bool DashboardController::sendSocketCommand(const QString &text)
{
    if (!m_channel || m_isSimulating) {
        setError(l10n().text(QStringLiteral("no_active_socket")));
        safeNotify();
        return false;
    }
    std::optional<QString> failure;
    try {
        failure = m_channel->sendText(text);
    } catch (const std::exception &exception) {
        failure = describeException(exception);
    }
    if (failure) {
        setError(
            l10n().text(QStringLiteral("command_error"), {{QStringLiteral("error"), *failure}}));
        safeNotify();
        return false;
    }
    if (m_errorMessage) {
        clearError();
        safeNotify();
    }
    return true;
}

ApplyUrlResult DashboardController::applySocketUrl(const QString &text)
{
    const std::optional<QString> normalized = normalizeSocketUrl(text, m_defaultSocketUrl);
    if (!normalized) {
        // A foreign scheme ("http://host") is named in the message, with the hint that the device
        // speaks ws://.
        setError(invalidUrlMessage(text, l10n()));
        safeNotify();
        return ApplyUrlResult::invalid;
    }
    const QString &candidate = *normalized;
    if (candidate == m_socketUrl) {
        connect();
        return ApplyUrlResult::reconnected;
    }
    m_socketUrl = candidate;
    clearError();
    safeNotify();
    connect();
    return ApplyUrlResult::applied;
}

QString invalidUrlMessage(const QString &typed, const AppLocalizations &l10n)
{
    const QString invalid = l10n.text(QStringLiteral("invalid_url"));
    const std::optional<QString> scheme = foreignUrlScheme(trimmedFrameText(typed).toString());
    if (!scheme)
        return invalid;
    return invalid + QLatin1Char(' ')
           + l10n.text(QStringLiteral("url_scheme_hint"), {{QStringLiteral("scheme"), *scheme}});
}
