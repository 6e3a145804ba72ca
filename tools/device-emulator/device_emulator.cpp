/*
 * Runs a WebSocket server that streams telemetry frames and spoils some of them on request.
 * start() opens the port and starts the clocks and, for a positive rate, the timer; each tick
 * works out how many frames are due and hands them to sendMessage(), which applies the backlog
 * limit, the faults and the message budget of that client. A "snapshot" command takes the same
 * path, so it counts towards the same numbers. The scenario is shared, so a "mode:" command from
 * one client changes it for everyone. A client can vanish during a send, so callbacks look it up
 * by socket first.
 */
#include "device_emulator.h"

#include "telemetry_message.h"

#include <QWebSocket>
#include <algorithm>
#include <cmath>

namespace {

// Commands are a few bytes; anything far larger is not ours and is not worth buffering.
constexpr quint64 maxIncomingMessageBytes = 64 * 1024;
// A client that reads more slowly than we send gets frames dropped once this much is waiting,
// instead of the emulator's memory growing without bound during a flood.
constexpr qint64 maxBacklogBytes = 8 * 1024 * 1024;
// Rates above this are sent in batches: a timer cannot usefully fire more often.
constexpr double minTickMilliseconds = 5.0;
// Per-fault console lines are kept to slow streams.
constexpr double maxRateLoggingEachFault = 20.0;

QString describePeer(const QWebSocket &socket)
{
    return QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
}

// Keeps client-supplied text from flooding the log. Up to 80 UTF-16 units pass unchanged; 81
// become the first 80 plus three dots.
QString shortened(const QString &text)
{
    constexpr qsizetype limit = 80;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}

QUrl makeUrl(const QHostAddress &address, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(address.toString()); // QUrl adds the brackets of an IPv6 address itself
    url.setPort(port);
    return url;
}

} // namespace

struct DeviceEmulator::Client
{
    // Not owned by this struct: the socket is a child of the emulator, and removeClient()
    // schedules its deletion.
    QWebSocket *socket = nullptr;
    // Stored as text on connecting, so that the disconnect line need not ask a socket that is
    // already closed.
    QString peer;
    quint64 messagesSent = 0;
    // Handed to malformedMessage() before it is raised, so the first malformed message gets 0, the
    // second 1. It counts apart from messagesSent.
    quint64 malformedSent = 0;
    // Running total of what the send calls returned. Minus writtenBytes, it gives the backlog that
    // sendMessage() checks.
    qint64 queuedBytes = 0;
    qint64 writtenBytes = 0;
    // Closed or aborted by us after its message budget: nothing more is sent.
    bool finished = false;
    // Remembers that the limit was passed, so the log gets one line when dropping starts and one
    // when it ends, not one per frame.
    bool dropping = false;
};

// m_options is declared first in the class and so is initialised first; the scenario, the random
// generator and the logging flag read it, because the parameter has been moved from by then.
// Nothing listens until start().
DeviceEmulator::DeviceEmulator(EmulatorOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_server(QStringLiteral("Varnelo device emulator"), QWebSocketServer::NonSecureMode)
    , m_scenario(m_options.scenario)
    , m_random(m_options.seed ? *m_options.seed : std::random_device {}())
    , m_logEachFault(m_options.rate <= maxRateLoggingEachFault)
{
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_frameTimer, &QTimer::timeout, this, &DeviceEmulator::streamDueFrames);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, this,
                     &DeviceEmulator::acceptConnections);
}

DeviceEmulator::~DeviceEmulator()
{
    // The sockets are our children and go after this body; keep their last signals away from
    // the half-destroyed client list.
    for (const auto &client : m_clients)
        client->socket->disconnect(this);
    m_clients.clear();
}

std::optional<QString> DeviceEmulator::start()
{
    if (!m_server.listen(m_options.address, m_options.port)) {
        return QStringLiteral("Cannot listen on %1 port %2: %3")
            .arg(m_options.address.toString())
            .arg(m_options.port)
            .arg(m_server.errorString());
    }
    // Reached only once the port is open. Both clocks start even at rate 0, because a snapshot
    // still needs the scenario time.
    m_scenarioClock.start();
    m_streamClock.start();
    if (m_options.rate > 0.0) {
        // A rate of 5 gives a tick of 200 ms. A rate of 2000 would give 0.5 ms, is raised to 5 ms,
        // and then sends about 10 frames per tick. Rates below 1 still tick once a second, and
        // most of those ticks find nothing due.
        const double interval = std::clamp(1000.0 / m_options.rate, minTickMilliseconds, 1000.0);
        m_frameTimer.start(int(std::lround(interval)));
    }
    return std::nullopt;
}

QUrl DeviceEmulator::url() const
{
    return makeUrl(m_server.serverAddress(), m_server.serverPort());
}

void DeviceEmulator::acceptConnections()
{
    // One signal can stand for several waiting connections, so take them until the server returns
    // null.
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        // As a child of the emulator the socket outlives m_server, which as a member is destroyed
        // before the emulator's children.
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);

        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->peer = describePeer(*socket);
        emit logMessage(QStringLiteral("Client %1 connected").arg(client->peer));

        // The handlers capture the socket and not the Client, which may have been removed by the
        // time a signal arrives; findClient() then returns null and the signal is ignored.
        QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                         [this, socket](const QString &message) {
                             if (Client *c = findClient(socket))
                                 handleCommand(*c, message);
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                         [this, socket](const QByteArray &message) {
                             if (Client *c = findClient(socket)) {
                                 emit logMessage(QStringLiteral("Client %1: binary message of %2 "
                                                                "bytes ignored; commands are text")
                                                     .arg(c->peer)
                                                     .arg(message.size()));
                             }
                         });
        QObject::connect(socket, &QWebSocket::bytesWritten, this, [this, socket](qint64 bytes) {
            if (Client *c = findClient(socket))
                c->writtenBytes += bytes;
        });
        QObject::connect(socket, &QWebSocket::disconnected, this,
                         [this, socket] { removeClient(socket); });
        // The list holds pointers, so a Client keeps its address when the vector grows and
        // references to it stay valid.
        m_clients.push_back(std::move(client));
    }
}

// Commands must match exactly, including case and spaces; "mode:left" passes "left" on. Answering
// a snapshot can use up the message budget and remove the client, so do not touch client after
// sendMessage().
void DeviceEmulator::handleCommand(Client &client, const QString &command)
{
    static const QString modePrefix = QStringLiteral("mode:");
    if (command == QLatin1String("snapshot")) {
        emit logMessage(QStringLiteral("Client %1: snapshot").arg(client.peer));
        sendMessage(client, currentFrame());
    } else if (command.startsWith(modePrefix)) {
        switchScenario(command.mid(modePrefix.size()), client);
    } else {
        emit logMessage(QStringLiteral("Client %1: unknown command \"%2\" ignored")
                            .arg(client.peer, shortened(command)));
    }
}

// An unknown name leaves the scenario and its clock as they were. Naming the current scenario
// again restarts it from zero seconds. The stream clock is not touched, so the frame pace stays
// even.
void DeviceEmulator::switchScenario(const QString &name, const Client &client)
{
    const auto scenario = scenarioFromName(name);
    if (!scenario) {
        const QString known = scenarioNames().join(QStringLiteral(", "));
        emit logMessage(QStringLiteral("Client %1: unknown scenario \"%2\" ignored; the scenarios "
                                       "are %3")
                            .arg(client.peer, shortened(name), known));
        return;
    }
    m_scenario = *scenario;
    m_scenarioClock.restart();
    emit logMessage(
        QStringLiteral("Client %1: scenario %2").arg(client.peer, scenarioName(m_scenario)));
}

void DeviceEmulator::streamDueFrames()
{
    const double elapsed = m_streamClock.nsecsElapsed() / 1e9;
    // Total frames owed since start(), not just for this tick. At 5 frames per second, 1.0 s gives
    // 5; if 3 were counted before, 2 are sent now.
    const qint64 due = std::llround(elapsed * m_options.rate);
    qint64 count = due - m_framesStreamed;
    // After a stall of more than a second (a suspended process, say), resume the rate instead of
    // bursting everything that was missed.
    const qint64 maxBurst = std::max<qint64>(1, std::llround(m_options.rate));
    if (count > maxBurst)
        count = 1;
    // Moves on even when frames were skipped or nobody is connected, so a client that joins after
    // ten minutes is not sent the frames of those minutes.
    m_framesStreamed = due;
    if (count <= 0 || m_clients.empty())
        return;

    // Aborting a client removes it from the list at once: walk a copy of the sockets and look
    // each one up again.
    std::vector<QWebSocket *> sockets;
    for (const auto &client : m_clients)
        sockets.push_back(client->socket);
    // Built once per tick: all clients, and all frames of a batch, get the same sample.
    const QJsonObject frame = currentFrame();
    for (qint64 i = 0; i < count; ++i) {
        for (QWebSocket *socket : sockets) {
            if (Client *client = findClient(socket))
                sendMessage(*client, frame);
        }
    }
}

QJsonObject DeviceEmulator::currentFrame() const
{
    const double seconds = m_scenarioClock.nsecsElapsed() / 1e9;
    ScenarioShape shape;
    shape.turnEverySeconds = m_options.turnEvery;
    shape.tilt = m_options.tilt;
    shape.shiftPercent = m_options.shiftPercent;
    return telemetryFrame(scenarioSample(m_scenario, seconds, shape), m_scenario);
}

// The fixed interval is checked first and returns without drawing a random number. One generator
// serves all clients, so with a seed the outcome also depends on the order in which messages go
// out to them.
bool DeviceEmulator::isMalformed(quint64 number)
{
    const FaultPlan &faults = m_options.faults;
    if (faults.malformedEvery > 0 && number % quint64(faults.malformedEvery) == 0)
        return true;
    if (faults.malformedPercent <= 0.0)
        return false;
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    return percent(m_random) < faults.malformedPercent;
}

void DeviceEmulator::sendMessage(Client &client, const QJsonObject &frame)
{
    // A closing client stays in the list until its disconnected signal arrives, and frames may
    // still be addressed to it.
    if (client.finished)
        return;
    const qint64 backlog = client.queuedBytes - client.writtenBytes;
    if (backlog > maxBacklogBytes) {
        if (!client.dropping) {
            emit logMessage(QStringLiteral("Client %1 is not keeping up; dropping frames until it "
                                           "has read %2 KiB")
                                .arg(client.peer)
                                .arg(backlog / 1024));
        }
        client.dropping = true;
        return;
    }
    if (client.dropping)
        emit logMessage(QStringLiteral("Client %1 caught up; sending again").arg(client.peer));
    client.dropping = false;

    const FaultPlan &faults = m_options.faults;
    // Numbered after the backlog check, so dropped frames neither shift the every-Nth faults nor
    // use up the budget. Numbers start at 1: with malformedEvery at 10, messages 10, 20 and 30 are
    // hit.
    const quint64 number = ++client.messagesSent;
    // A message gets at most one fault, in the order oversized, malformed, binary. With
    // oversizedEvery 20 and malformedEvery 10, message 20 is oversized and isMalformed() is not
    // asked, so no random number is drawn for it.
    if (faults.oversizedEvery > 0 && number % quint64(faults.oversizedEvery) == 0) {
        emit logMessage(QStringLiteral("Client %1: message %2 is an oversized frame of %3 bytes")
                            .arg(client.peer)
                            .arg(number)
                            .arg(faults.oversizedBytes));
        sendText(client, paddedFrameText(frame, faults.oversizedBytes));
    } else if (isMalformed(number)) {
        const RawMessage message =
            malformedMessage(faults.malformedKind, frame, client.malformedSent++);
        if (m_logEachFault) {
            emit logMessage(QStringLiteral("Client %1: message %2 is malformed (%3)")
                                .arg(client.peer)
                                .arg(number)
                                .arg(message.binary ? QStringLiteral("binary, invalid UTF-8")
                                                    : QString::fromUtf8(message.bytes.left(40)) +
                                             QStringLiteral("...")));
        }
        if (message.binary)
            sendBinary(client, message.bytes);
        else
            sendText(client, message.bytes);
    } else if (faults.binaryEvery > 0 && number % quint64(faults.binaryEvery) == 0) {
        sendBinary(client, frameText(frame));
    } else {
        sendText(client, frameText(frame));
    }

    // Checked after sending, so with closeAfter at 50 the client still gets message 50.
    if (faults.closeAfter > 0 && number >= quint64(faults.closeAfter)) {
        client.finished = true;
        emit logMessage(
            QStringLiteral("Client %1: closing after %2 messages").arg(client.peer).arg(number));
        client.socket->close(QWebSocketProtocol::CloseCodeNormal,
                             QStringLiteral("closing after %1 messages").arg(number));
    } else if (faults.abortAfter > 0 && number >= quint64(faults.abortAfter)) {
        client.finished = true;
        emit logMessage(QStringLiteral("Client %1: dropping the connection after %2 messages")
                            .arg(client.peer)
                            .arg(number));
        // Hand the last message to the system first, or the abort would swallow it; the
        // connection then ends without a closing handshake. abort() may emit disconnected at
        // once, which removes the client: touch nothing after it.
        client.socket->flush();
        client.socket->abort();
    }
}

// The conversion to QString would replace invalid UTF-8, so bytes that must arrive broken have to
// go through sendBinary().
void DeviceEmulator::sendText(Client &client, const QByteArray &utf8)
{
    client.queuedBytes += client.socket->sendTextMessage(QString::fromUtf8(utf8));
}

void DeviceEmulator::sendBinary(Client &client, const QByteArray &bytes)
{
    client.queuedBytes += client.socket->sendBinaryMessage(bytes);
}

// Only compares the pointer and never follows it, so it is fine to ask about a socket that has
// already been removed. Callers must handle null.
DeviceEmulator::Client *DeviceEmulator::findClient(QWebSocket *socket)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [socket](const auto &client) { return client->socket == socket; });
    return it == m_clients.end() ? nullptr : it->get();
}

void DeviceEmulator::removeClient(QWebSocket *socket)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [socket](const auto &client) { return client->socket == socket; });
    if (it == m_clients.end())
        return;
    emit logMessage(QStringLiteral("Client %1 disconnected after %2 messages")
                        .arg((*it)->peer)
                        .arg((*it)->messagesSent));
    m_clients.erase(it);
    socket->disconnect(this);
    // This runs inside a signal of the socket itself, possibly from within abort(), so deleting it
    // directly would destroy an object whose code is still running.
    socket->deleteLater();
}
