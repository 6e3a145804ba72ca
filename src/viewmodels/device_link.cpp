/*
 * Runs one connection attempt at a time and turns what its channel reports into a status, a text
 * to show and signals for the owner. startAttempt() numbers the attempt, opens a channel and arms
 * a time-out; the ready, time-out, done and failure steps compare their number with m_generation
 * before they touch any state. Incoming messages are decoded, give up their source metadata, and
 * then go out as telemetry or end as a rejected frame. Every way of dropping a channel goes
 * through cancelResources().
 */
#include "viewmodels/device_link.h"

#include "core/logging/log_categories.h"
#include "models/frame_decoder.h"
#include "viewmodels/socket_url.h"
#include "viewmodels/websocket_channel.h"

#include <QLoggingCategory>
#include <QUrl>

#include <utility>

namespace {

// Catalog text for each kind of link failure the user can act on.
const char *failureKey(DeviceLinkError kind)
{
    // A null result means no catalog text fits the kind, which sends friendlyError() on to the
    // description itself.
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
    // The errno mark is matched exactly as written, while the words below are matched in lower
    // case so that their capitals do not matter.
    if (text.contains(QLatin1String("errno = 121")))
        return true;
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("semaforo")) || lower.contains(QLatin1String("semaphore"))
           || lower.contains(QLatin1String("timed out"));
}

} // namespace

DeviceLink::DeviceLink(std::shared_ptr<ClockAndTimers> clock, DeviceChannelFactory channelFactory,
                       QString defaultUrl, QString url, const QLocale &locale, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_channelFactory(std::move(channelFactory))
    , m_defaultUrl(std::move(defaultUrl))
    , m_url(std::move(url))
    , m_locale(locale)
{
    // An empty factory is replaced here, because startAttempt() calls it without testing it.
    if (!m_channelFactory)
        m_channelFactory = [] { return std::make_unique<WebSocketChannel>(); };
}

DeviceLink::~DeviceLink()
{
    // A channel still being torn down must find nobody listening.
    dispose();
}

void DeviceLink::setError(const QString &text, std::optional<QString> detail)
{
    m_errorMessage = text;
    m_errorDetail = std::move(detail);
}

void DeviceLink::clearError()
{
    m_errorMessage.reset();
    m_errorDetail.reset();
}

void DeviceLink::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // A stored text was worded in the previous language.
    clearError();
}

// ---- Connection state machine ----

void DeviceLink::startAttempt()
{
    if (m_isDisposed)
        return;
    // The callbacks below capture this copy. If attempt 3 is current and a new one starts,
    // m_generation becomes 4 and a late callback carrying 3 returns without effect.
    const int generation = ++m_generation;
    qCDebug(lcLink, "attempt %d: connecting to %s", generation, qPrintable(m_url));
    // The previous channel goes first, so m_channel and m_subscription are empty when the new
    // attempt fills them.
    cancelResources();
    m_status = Esp32ConnectionStatus::connecting;
    clearError();
    emit changed();

    std::optional<QString> failure;
    const QUrl url(m_url, QUrl::StrictMode);
    if (!url.isValid()) {
        failure = url.errorString().isEmpty() ? QStringLiteral("Invalid URL") : url.errorString();
    } else if (std::unique_ptr<DeviceChannel> channel = m_channelFactory(); !channel) {
        failure = QStringLiteral("No WebSocket client is available");
    } else {
        // Ownership passes from the unique_ptr to the QObject parent, so release() leaks nothing
        // and m_channel can stay a plain pointer.
        channel->setParent(this);
        m_channel = channel.release();
        // Listen before opening: a channel may report at once.
        m_subscription = {
            QObject::connect(m_channel, &DeviceChannel::ready, this,
                             [this, generation] { readyStep(generation); }),
            QObject::connect(m_channel, &DeviceChannel::textMessageReceived, this,
                             [this](const QString &message) {
                                 handleMessage(decodeTextMessage(message, l10n()));
                             }),
            QObject::connect(m_channel, &DeviceChannel::binaryMessageReceived, this,
                             [this](const QByteArray &message) {
                                 handleMessage(decodeBinaryMessage(message, l10n()));
                             }),
            QObject::connect(m_channel, &DeviceChannel::failed, this,
                             [this, generation](const QString &error, DeviceLinkError kind) {
                                 handleFailure(error, kind, generation);
                             }),
            QObject::connect(m_channel, &DeviceChannel::done, this,
                             [this, generation] { doneStep(generation); }),
        };
        failure = m_channel->open(url);
        // A failure signalled from inside open() has already raised m_generation and emptied
        // m_channel. A time-out armed after that would belong to an attempt that is over.
        if (!failure && generation == m_generation && m_channel) {
            m_readyTimer = m_clock->startSingleShot(
                readyTimeout, [this, generation] { timeoutStep(generation); });
        }
    }

    if (failure) {
        // The attempt never started: nothing of it may linger.
        cancelResources();
        qCWarning(lcLink) << "Cannot open" << m_url << ":" << *failure;
        m_status = Esp32ConnectionStatus::error;
        // No error kind is known here, so the text is chosen from the wording alone, and the raw
        // description is kept as the detail.
        setError(friendlyError(*failure), *failure);
        emit changed();
    }
}

void DeviceLink::release()
{
    // Outdate the current attempt before releasing it, so that its queued callbacks do nothing.
    ++m_generation;
    cancelResources();
    m_status = Esp32ConnectionStatus::disconnected;
    clearError();
}

void DeviceLink::dispose()
{
    if (m_isDisposed)
        return;
    // Set before the teardown, so that startAttempt() and the step methods turn back if anything
    // calls them while the channel is closing.
    m_isDisposed = true;
    ++m_generation;
    cancelResources();
}

void DeviceLink::readyStep(int generation)
{
    if (m_isDisposed || generation != m_generation)
        return;
    qCDebug(lcLink, "attempt %d: connected", generation);
    m_readyTimer.reset();
    // Listeners of established() run before the status is updated, so status() may still say
    // connecting inside them.
    emit established();
    // A frame handled earlier may already have set the status to connected; changed() is then not
    // sent a second time.
    if (m_status != Esp32ConnectionStatus::connected || m_errorMessage) {
        m_status = Esp32ConnectionStatus::connected;
        clearError();
        emit changed();
    }
}

void DeviceLink::timeoutStep(int generation)
{
    if (m_isDisposed || generation != m_generation)
        return;
    // The number must move before abort(), which may emit synchronously: a failure reported from
    // inside it then finds its attempt outdated and cannot replace the time-out text.
    ++m_generation;
    // The client has no handshake time-out of its own: drop the half-open connection.
    if (m_channel)
        m_channel->abort();
    cancelResources();
    qCWarning(lcLink) << "No handshake from" << m_url << "within" << readyTimeout.count() << "ms";
    m_status = Esp32ConnectionStatus::error;
    setError(l10n().text(QStringLiteral("socket_timeout")));
    emit changed();
}

void DeviceLink::doneStep(int generation)
{
    if (m_isDisposed || generation != m_generation)
        return;
    // Unlike a failure, this leaves m_generation alone and the subscriptions in place, so an error
    // the same channel reports later is still handled.
    m_readyTimer.reset();
    // The channel stays until the next attempt, the simulation or dispose releases it, so that a
    // command still reaches the client (which refuses it) rather than vanishing.
    qCInfo(lcLink) << "The device closed the connection to" << m_url;
    m_status = Esp32ConnectionStatus::disconnected;
    emit changed();
}

void DeviceLink::handleFailure(const QString &error, DeviceLinkError kind, int generation)
{
    if (m_isDisposed || generation != m_generation)
        return;
    qCDebug(lcLink, "attempt %d failed: %s", generation, qPrintable(error));
    // Every later callback of this attempt (a second error, the done event, a late ready signal,
    // the time-out) now finds its attempt outdated.
    ++m_generation;
    cancelResources();
    qCWarning(lcLink) << "Link to" << m_url << "failed:" << error;
    m_status = Esp32ConnectionStatus::error;
    setError(friendlyError(error, kind), error);
    emit changed();
}

void DeviceLink::cancelResources()
{
    // Order matters here. Timers and connections go before close(), because close() may emit
    // synchronously and those signals must not reach this object. The snapshot wait ends too,
    // since its answer would have come over this channel.
    m_readyTimer.reset();
    m_snapshotTimer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(m_subscription))
        QObject::disconnect(connection);
    m_subscription.clear();
    // The member is emptied before the channel is closed, so a nested call finds no channel and
    // cannot close or retire it twice. The channel is retired rather than deleted, which lets it
    // finish its closing handshake.
    if (DeviceChannel *channel = std::exchange(m_channel, nullptr)) {
        channel->close();
        channel->retire();
    }
}

QString DeviceLink::friendlyError(const QString &error, DeviceLinkError kind) const
{
    // A known kind wins over the wording: connectionRefused gives "link_error_refused" whatever
    // the description says. Only the kind `other` reaches the text match, and then the general
    // message with the description inserted.
    if (const char *key = failureKey(kind))
        return l10n().text(QString::fromLatin1(key));
    if (isTimeoutDescription(error))
        return l10n().text(QStringLiteral("socket_unavailable"));
    return l10n().text(QStringLiteral("socket_error"), {{QStringLiteral("error"), error}});
}

// ---- Incoming messages ----

void DeviceLink::handleMessage(const FrameDecodeResult &decoded)
{
    // An ignored message changes nothing, not even the status.
    if (decoded.isIgnored())
        return;
    if (decoded.isFailure()) {
        handleRejectedMessage(decoded.error());
        return;
    }
    const QJsonObject &frame = decoded.object();
    // Metadata first: it stays taken even if the frame carries no reading.
    syncSourceMetadata(frame);
    if (isTelemetryPayload(frame))
        emit telemetryReceived(frame);
    // A decoded frame proves the link works, so it also clears a shown problem such as an earlier
    // discarded-data text. The disposed test comes after the signals because a listener may have
    // disposed the link.
    if (!m_isDisposed && (m_status != Esp32ConnectionStatus::connected || m_errorMessage)) {
        m_status = Esp32ConnectionStatus::connected;
        clearError();
        emit changed();
    }
}

void DeviceLink::handleRejectedMessage(const QString &description)
{
    // The reason only: the frame itself may be large and is never logged whole.
    qCDebug(lcFrames, "frame rejected: %s",
            qPrintable(description.left(loggedFramePrefixLength * 2)));
    if (m_isDisposed)
        return;
    // The owner hears of each rejected frame, while the text shown to the user is limited by
    // shouldShowParseError().
    emit frameDiscarded(description);
    if (m_isDisposed || !shouldShowParseError())
        return;
    qCInfo(lcLink) << "Discarded data:" << description;
    setError(
        l10n().text(QStringLiteral("discarded_data"), {{QStringLiteral("error"), description}}));
    emit changed();
}

bool DeviceLink::shouldShowParseError()
{
    const std::chrono::nanoseconds now = m_clock->monotonicNow();
    // With a text shown at 10.0 s, a bad frame at 11.5 s is passed over and one at 12.0 s is
    // shown. Frames passed over do not move the stored time, so a steady run of bad frames still
    // shows a text about every two seconds.
    if (m_lastParseErrorAt && now - *m_lastParseErrorAt < minimumParseErrorInterval)
        return false;
    m_lastParseErrorAt = now;
    return true;
}

void DeviceLink::syncSourceMetadata(const QJsonObject &frame)
{
    const SourceMetadata metadata = sourceMetadataFromFrame(frame);
    if (m_isDisposed)
        return;
    // changed() is sent only when a value differs, not for each frame. Starting a new attempt does
    // not reset these two fields, so the last known values stay until a frame brings others.
    if (metadata.mock == m_isRemoteMock && metadata.mode == m_remoteMode)
        return;
    m_isRemoteMock = metadata.mock;
    m_remoteMode = metadata.mode;
    emit changed();
}

// ---- URL and commands ----

ApplyUrlResult DeviceLink::applyUrl(const QString &text)
{
    const std::optional<QString> normalized = normalizeSocketUrl(text, m_defaultUrl);
    if (!normalized) {
        // A foreign scheme ("http://host") is named in the message, with the hint that the device
        // speaks ws://.
        setError(invalidUrlMessage(text, l10n()));
        emit changed();
        return ApplyUrlResult::invalid;
    }
    // The same address emits nothing and leaves a shown problem in place; the result tells the
    // owner that the URL was valid but not new.
    if (*normalized == m_url)
        return ApplyUrlResult::reconnected;
    m_url = *normalized;
    clearError();
    emit changed();
    return ApplyUrlResult::applied;
}

bool DeviceLink::sendCommand(const QString &text)
{
    // This is the state after release(), a failure or a time-out. After the device closed the link
    // the channel is still there, and the refusal comes from sendText() instead.
    if (!m_channel) {
        setError(l10n().text(QStringLiteral("no_active_socket")));
        emit changed();
        return false;
    }
    if (const std::optional<QString> failure = m_channel->sendText(text)) {
        setError(
            l10n().text(QStringLiteral("command_error"), {{QStringLiteral("error"), *failure}}));
        emit changed();
        return false;
    }
    // A command that was accepted clears whatever problem was on show, not only one from an
    // earlier command.
    if (m_errorMessage) {
        clearError();
        emit changed();
    }
    return true;
}

void DeviceLink::requestSnapshot()
{
    // sendCommand() may emit changed(), and a listener may dispose the link in response, so no
    // timer is started after that.
    if (!sendCommand(QStringLiteral("snapshot")) || m_isDisposed)
        return;
    // Read before the timer is replaced. A second request restarts the wait without a signal:
    // requests at 0 s and 1.5 s stay pending until 3.5 s if no reading ends the wait.
    const bool wasPending = isSnapshotPending();
    m_snapshotTimer = m_clock->startSingleShot(snapshotBusyTimeout, [this] {
        m_snapshotTimer.reset();
        emit changed();
    });
    if (!wasPending)
        emit changed();
}

bool DeviceLink::endSnapshotWait()
{
    // Clears the wait and reports it in one step; no signal is sent, so telling the view is left
    // to the caller.
    return std::exchange(m_snapshotTimer, nullptr) != nullptr;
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
