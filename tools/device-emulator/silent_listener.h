#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <optional>

// A device that hangs: it accepts TCP connections and then says nothing, so the client's
// WebSocket handshake never completes. Incoming bytes are read and thrown away.
class SilentListener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SilentListener)

public:
    SilentListener(QHostAddress address, quint16 port, QObject *parent = nullptr);
    ~SilentListener() override;

    std::optional<QString> start();
    QUrl url() const;

signals:
    void logMessage(const QString &line);

private:
    void acceptConnections();

    QHostAddress m_address;
    quint16 m_port;
    QTcpServer m_server;
};
