#include "viewmodels/websocket_channel.h"

#include <QMetaObject>
#include <QTimer>
#include <QWebSocketProtocol>

namespace {

// How long a closed channel waits for the peer to finish the closing handshake before it drops
// the connection and deletes itself.
constexpr int closeGraceMilliseconds = 2000;

// Close codes the client sends itself when the peer breaks the protocol; a link ended with one of
// them failed, it did not simply end.
bool isProtocolViolation(QWebSocketProtocol::CloseCode code)
{
    switch (code) {
    case QWebSocketProtocol::CloseCodeProtocolError:
    case QWebSocketProtocol::CloseCodeDatatypeNotSupported:
    case QWebSocketProtocol::CloseCodeWrongDatatype:
    case QWebSocketProtocol::CloseCodeTooMuchData:
        return true;
    default:
        return false;
    }
}

DeviceLinkError kindOfCloseCode(QWebSocketProtocol::CloseCode code)
{
    return code == QWebSocketProtocol::CloseCodeTooMuchData ? DeviceLinkError::messageTooBig
                                                            : DeviceLinkError::protocolError;
}

DeviceLinkError kindOfSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return DeviceLinkError::connectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return DeviceLinkError::hostNotFound;
    case QAbstractSocket::NetworkError:
        return DeviceLinkError::networkUnreachable;
    case QAbstractSocket::SocketTimeoutError:
        return DeviceLinkError::timedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return DeviceLinkError::remoteClosed;
    case QAbstractSocket::DatagramTooLargeError:
        return DeviceLinkError::messageTooBig;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return DeviceLinkError::tlsError;
    default:
        return DeviceLinkError::other;
    }
}

QString stateName(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return QStringLiteral("not connected");
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return QStringLiteral("still connecting");
    case QAbstractSocket::ClosingState:
        return QStringLiteral("closing");
    default:
        return QStringLiteral("not open");
    }
}

} // namespace

WebSocketChannel::WebSocketChannel(QObject *parent)
    : DeviceChannel(parent)
{
    m_socket.setParent(this);
    m_socket.setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    m_socket.setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);

    QObject::connect(&m_socket, &QWebSocket::connected, this, &WebSocketChannel::handleConnected);
    QObject::connect(&m_socket, &QWebSocket::disconnected, this,
                     &WebSocketChannel::handleDisconnected);
    QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &WebSocketChannel::handleError);
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this,
                     [this](const QString &text) {
                         if (!m_isFinished)
                             emit textMessageReceived(text);
                     });
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
                     [this](const QByteArray &bytes) {
                         if (!m_isFinished)
                             emit binaryMessageReceived(bytes);
                     });
}

WebSocketChannel::~WebSocketChannel()
{
    m_isFinished = true;
    // The socket is a member: silence it before it goes, so that nothing reaches a half-destroyed
    // channel.
    m_socket.disconnect(this);
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

std::optional<QString> WebSocketChannel::open(const QUrl &url)
{
    if (!url.isValid())
        return url.errorString().isEmpty() ? QStringLiteral("Invalid URL") : url.errorString();
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))
        return QStringLiteral("Unsupported WebSocket scheme: %1").arg(scheme);
    if (url.host().isEmpty())
        return QStringLiteral("The URL has no host");

    // The client reports some refusals (unsupported scheme, no TLS support) synchronously from
    // inside open(); catch them and return them as an immediate failure.
    m_opening = true;
    m_socket.open(url);
    m_opening = false;
    if (m_openError) {
        m_isFinished = true;
        m_socket.abort();
        return m_openError;
    }
    return std::nullopt;
}

std::optional<QString> WebSocketChannel::sendText(const QString &text)
{
    if (!m_isReady || m_socket.state() != QAbstractSocket::ConnectedState)
        return QStringLiteral("The WebSocket is %1.").arg(stateName(m_socket.state()));
    // The client answers a refused message with 0 bytes and no signal.
    if (m_socket.sendTextMessage(text) <= 0 && !text.isEmpty())
        return QStringLiteral("The WebSocket did not accept the message.");
    return std::nullopt;
}

void WebSocketChannel::close()
{
    m_isFinished = true;
    // A close frame is only meaningful on an open link; during the handshake the only way out is
    // to drop the connection.
    if (m_isReady && m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close();
    else
        m_socket.abort();
}

void WebSocketChannel::abort()
{
    m_isFinished = true;
    m_socket.abort();
}

void WebSocketChannel::retire()
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(closeGraceMilliseconds, this, [this] {
        m_socket.abort();
        deleteLater();
    });
}

void WebSocketChannel::handleConnected()
{
    if (m_isFinished)
        return;
    m_isReady = true;
    emit ready();
}

void WebSocketChannel::handleError(QAbstractSocket::SocketError error)
{
    if (m_opening) {
        m_openError = m_socket.errorString();
        return;
    }
    if (m_isFinished)
        return;
    // A peer that drops an open link has ended it; the disconnect that follows reports the end.
    if (m_isReady && error == QAbstractSocket::RemoteHostClosedError)
        return;
    // The client reports a broken protocol (an oversized message among them) as an error too; the
    // close code it chose says which.
    const QWebSocketProtocol::CloseCode code = m_socket.closeCode();
    reportFailure(m_socket.errorString(),
                  isProtocolViolation(code) ? kindOfCloseCode(code) : kindOfSocketError(error));
}

void WebSocketChannel::handleDisconnected()
{
    if (m_opening || m_isFinished)
        return;
    if (!m_isReady) {
        // A refused connection disconnects before it reports its error: wait for the error so
        // that the failure carries the client's own description.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_isFinished || m_failureReported)
                    return;
                const QAbstractSocket::SocketError error = m_socket.error();
                if (error != QAbstractSocket::UnknownSocketError)
                    reportFailure(m_socket.errorString(), kindOfSocketError(error));
                else
                    reportFailure(QStringLiteral("The connection closed before the WebSocket "
                                                 "handshake completed."),
                                  DeviceLinkError::protocolError);
                m_isFinished = true;
            },
            Qt::QueuedConnection);
        return;
    }
    const QWebSocketProtocol::CloseCode code = m_socket.closeCode();
    if (isProtocolViolation(code)) {
        QString description = m_socket.closeReason().trimmed();
        if (description.isEmpty())
            description = QStringLiteral("The device broke the WebSocket protocol.");
        if (code == QWebSocketProtocol::CloseCodeTooMuchData)
            description += QStringLiteral(" The limit is %1 bytes.").arg(maxIncomingMessageBytes);
        description += QStringLiteral(" Connection closed (code %1).").arg(int(code));
        reportFailure(description, kindOfCloseCode(code));
    } else {
        emit done();
    }
    m_isFinished = true;
}

void WebSocketChannel::reportFailure(const QString &description, DeviceLinkError kind)
{
    m_failureReported = true;
    emit failed(description, kind);
}
