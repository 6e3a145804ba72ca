#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// What kind of failure a channel reports, so that the user reads it in their own language; the
// client's own description travels along for the log and a tooltip.
enum class DeviceLinkError {
    other,
    connectionRefused,
    hostNotFound,
    networkUnreachable,
    timedOut,
    remoteClosed,
    messageTooBig,
    protocolError,
    tlsError,
};

// One connection to the device, client side. A channel is opened once; its signals report the
// opening handshake (`ready`), each incoming message, a failure and the end of the connection.
//
// Contract relied on by the controller:
// - `failed` reports a handshake that did not succeed (including a connection that ended before
//   the handshake completed) or an error of the open link; it may be reported more than once.
// - `done` reports that a link that had become ready ended; it is never reported for a
//   connection that never became ready.
// - Signals may be emitted synchronously from inside `close()`/`abort()`; callers disconnect
//   first if they do not want them.
class DeviceChannel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceChannel)

public:
    // Largest incoming message (and frame) a channel accepts: far above any telemetry frame, and
    // small enough that a misbehaving peer cannot make the dashboard buffer without bound.
    static constexpr qint64 maxIncomingMessageBytes = 1024 * 1024;

    explicit DeviceChannel(QObject *parent = nullptr);
    ~DeviceChannel() override;

    // Starts opening the channel and returns at once. Returns a description when the URL cannot
    // be used at all; nothing is then signalled.
    virtual std::optional<QString> open(const QUrl &url) = 0;
    // Hands one text message to the sending side. Returns a description when it is refused (for
    // example because the link is not open).
    virtual std::optional<QString> sendText(const QString &text) = 0;
    // Closes the sending side without waiting; a link still in its handshake is aborted.
    virtual void close() = 0;
    // Drops the connection at once.
    virtual void abort() = 0;
    // Hands the channel back after `close()` or `abort()`, instead of deleting it: the channel
    // deletes itself once its closing handshake has finished (or after a short grace period), so
    // that the peer sees an orderly close. The default deletes it on the next event loop pass.
    virtual void retire();

signals:
    void ready();
    void textMessageReceived(const QString &message);
    void binaryMessageReceived(const QByteArray &message);
    void failed(const QString &description, DeviceLinkError kind = DeviceLinkError::other);
    void done();
};

// Makes a new, unopened channel for each connection attempt.
using DeviceChannelFactory = std::function<std::unique_ptr<DeviceChannel>()>;
