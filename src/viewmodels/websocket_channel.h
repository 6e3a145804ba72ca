#pragma once

#include "viewmodels/device_channel.h"

#include <QAbstractSocket>
#include <QWebSocket>

// The device channel over QWebSocket. It smooths over the client's quirks so that the controller
// sees the plain contract of DeviceChannel:
// - the order of `error` and `disconnected` varies (a refused connection disconnects first), so
//   a connection that ends before its handshake is reported as one failure with the best
//   description available;
// - an HTTP error answer leaves the socket connecting until it is aborted, and there is no
//   handshake time-out: the owner's time-out calls `abort()`;
// - sending on a socket that is not open returns 0 and signals nothing: that becomes a refusal;
// - a link the client closes itself because the peer broke the protocol (oversized message,
//   invalid UTF-8 in a text frame) is a failure with the client's reason, not a plain end.
class WebSocketChannel final : public DeviceChannel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebSocketChannel)

public:
    explicit WebSocketChannel(QObject *parent = nullptr);
    ~WebSocketChannel() override;

    std::optional<QString> open(const QUrl &url) override;
    std::optional<QString> sendText(const QString &text) override;
    void close() override;
    void abort() override;
    void retire() override;

private:
    void handleConnected();
    void handleError(QAbstractSocket::SocketError error);
    void handleDisconnected();
    void reportFailure(const QString &description, DeviceLinkError kind);

    QWebSocket m_socket;
    bool m_opening = false;
    std::optional<QString> m_openError;
    bool m_isReady = false;
    // Set once the owner closed or aborted the link, or it ended: nothing more is signalled.
    bool m_isFinished = false;
    bool m_failureReported = false;
};
