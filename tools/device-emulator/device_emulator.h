#pragma once

#include "emulator_options.h"
#include "scenario.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocketServer>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class QWebSocket;

// The emulated mat: a WebSocket server that streams telemetry frames of the current scenario to
// every client at the configured rate, answers "snapshot" and "mode:<name>", and misbehaves as
// the fault plan asks.
class DeviceEmulator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceEmulator)

public:
    explicit DeviceEmulator(EmulatorOptions options, QObject *parent = nullptr);
    ~DeviceEmulator() override;

    // Starts listening and streaming; a description of the failure otherwise.
    std::optional<QString> start();
    // Where clients connect, with the port actually bound.
    QUrl url() const;
    Scenario scenario() const { return m_scenario; }

signals:
    // One line for the console: connections, commands, faults.
    void logMessage(const QString &line);

private:
    struct Client;

    void acceptConnections();
    void handleCommand(Client &client, const QString &command);
    void switchScenario(const QString &name, const Client &client);
    void streamDueFrames();
    QJsonObject currentFrame() const;
    void sendMessage(Client &client, const QJsonObject &frame);
    void sendText(Client &client, const QByteArray &utf8);
    void sendBinary(Client &client, const QByteArray &bytes);
    bool isMalformed(quint64 number);
    void removeClient(QWebSocket *socket);
    Client *findClient(QWebSocket *socket);

    EmulatorOptions m_options;
    QWebSocketServer m_server;
    QTimer m_frameTimer;
    // Frames are paced against elapsed time rather than counted ticks, so that high rates are
    // sent in small batches and a late tick catches up instead of slowing the stream down.
    QElapsedTimer m_streamClock;
    qint64 m_framesStreamed = 0;
    Scenario m_scenario;
    QElapsedTimer m_scenarioClock;
    std::mt19937_64 m_random;
    // Logging every malformed frame of a flood would drown the console.
    bool m_logEachFault = true;
    std::vector<std::unique_ptr<Client>> m_clients;
};
