/*
 * Accepts TCP connections, discards what clients send and never writes a byte back. start() opens
 * the port; from then on each newConnection signal leads to acceptConnections(), which takes over
 * the waiting sockets and reports arrivals and departures through logMessage. url() asks the
 * server for its actual address and port, so it is useful only after a successful start().
 */
#include "silent_listener.h"

#include <QTcpSocket>

SilentListener::SilentListener(QHostAddress address, quint16 port, QObject *parent)
    : QObject(parent)
    , m_address(std::move(address))
    , m_port(port)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this,
                     &SilentListener::acceptConnections);
}

SilentListener::~SilentListener()
{
    // Our sockets are children and go after this body; their last signals must not reach us.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        socket->disconnect(this);
}

std::optional<QString> SilentListener::start()
{
    if (!m_server.listen(m_address, m_port)) {
        return QStringLiteral("Cannot listen on %1 port %2: %3")
            .arg(m_address.toString())
            .arg(m_port)
            .arg(m_server.errorString());
    }
    return std::nullopt;
}

QUrl SilentListener::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(m_server.serverAddress().toString());
    url.setPort(m_server.serverPort());
    return url;
}

void SilentListener::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The server is a socket's first parent; moving it here lets the destructor find it among
        // the direct children.
        socket->setParent(this);
        // Built now and captured as text, since a socket no longer knows its peer once
        // disconnected.
        const QString peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        emit logMessage(QStringLiteral("Client %1 connected; not answering").arg(peer));
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
            emit logMessage(QStringLiteral("Client %1 gave up").arg(peer));
            socket->deleteLater();
        });
    }
}
