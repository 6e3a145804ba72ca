// The controller over a real WebSocket: a QWebSocketServer (or a plain TCP server playing a
// broken device) on 127.0.0.1 in this process. Time-outs and the throttle run on a manual clock;
// socket traffic is awaited with QTRY_*, never with a sleep.
//
// Run inside a private network namespace: unshare -n sh -c 'ip link set lo up; <test>'.

#include "controller_test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace std::chrono_literals;

namespace {

// Upper bound for each wait on real socket traffic. QTRY_* returns as soon as its condition holds,
// so only a failing run spends the whole time.
constexpr int socketWaitMs = 5000;

// A device on loopback: accepts clients, records what they send, and lets the test talk back.
class DeviceServer final
{
public:
    // Counts and texts are filled in by lambdas that run from the event loop, so a test has to
    // wait with QTRY_* before it reads them.
    DeviceServer()
        : m_server(QStringLiteral("varnelo-test-device"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so a test run cannot collide with a port
        // already in use. url() reads the chosen number back and therefore works only after this
        // call.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *client = m_server.nextPendingConnection()) {
                // The caller owns a socket taken from nextPendingConnection(). Making it a child
                // of the server ties its life to this object, so a test has nothing to delete.
                client->setParent(&m_server);
                m_clients.append(client);
                QObject::connect(client, &QWebSocket::textMessageReceived, client,
                                 [this](const QString &text) { received.append(text); });
                // Counts the end of a link whichever side caused it, by closing handshake or by
                // dropped connection.
                QObject::connect(client, &QWebSocket::disconnected, client,
                                 [this] { ++disconnections; });
            }
        });
    }

    QString url() const { return loopbackUrl(m_server.serverPort()); }
    // Counts the clients accepted so far, not those still connected: nothing removes an entry when
    // a link ends. After one reconnect it is 2, although one link is gone.
    int clientCount() const { return int(m_clients.size()); }
    // The newest client, so after a reconnect a test talks over the current link. Null before the
    // first client is accepted, hence tests wait for the connected status before they use it.
    QWebSocket *client() const { return m_clients.isEmpty() ? nullptr : m_clients.last().data(); }

    // The messages and the count are declared ahead of m_server. Members are destroyed in reverse
    // order, so both still exist while the server destroys its sockets and a late signal can reach
    // the lambdas.
    QStringList received;
    int disconnections = 0;

private:
    QWebSocketServer m_server;
    QList<QPointer<QWebSocket>> m_clients;
};

// A TCP server that plays a device which breaks the WebSocket protocol in a chosen way.
class RawServer final
{
public:
    enum class Behaviour {
        silent,         // accepts the connection and never answers the upgrade
        notFound,       // answers the upgrade with HTTP 404
        invalidUtf8Text // completes the handshake, then sends a text frame of invalid UTF-8
    };

    // Works on plain TCP because QWebSocketServer would answer the upgrade correctly. Everything
    // the client sees comes from answer(), which runs whenever bytes arrive.
    explicit RawServer(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                 [this] { ++disconnections; });
            }
        });
    }

    QString url() const { return loopbackUrl(m_server.serverPort()); }

    // Counts TCP connections, which exist before any upgrade has been read; upgradeRequested tells
    // that the request itself has arrived in full.
    int connections = 0;
    int disconnections = 0;
    bool upgradeRequested = false;

private:
    // Collects the request until the blank line that ends an HTTP header, since TCP may deliver it
    // in pieces, and then reacts once. The buffer and the flag belong to the server, not to a
    // socket, so one RawServer answers one connection.
    void answer(QTcpSocket *socket)
    {
        m_request += socket->readAll();
        if (!m_request.contains("\r\n\r\n") || upgradeRequested)
            return;
        upgradeRequested = true;
        switch (m_behaviour) {
        case Behaviour::silent:
            return;
        case Behaviour::notFound:
            // The socket is left open after the answer. The disconnection the test waits for must
            // therefore come from the client's side.
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        case Behaviour::invalidUtf8Text: {
            QByteArray key;
            for (const QByteArray &line : m_request.split('\n')) {
                // Header names are case-insensitive, so the line is lowered for the comparison
                // while the key is cut from the original, whose case matters. trimmed() also
                // removes the carriage return that splitting at the line feed leaves behind.
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(line.indexOf(':') + 1).trimmed();
            }
            // The accept value the WebSocket standard asks for: SHA-1 over the key text followed
            // by the fixed GUID, with the raw digest in Base64. The key is hashed as sent, not
            // decoded first. With a wrong value the client would fail the handshake and never
            // reach the bad frame.
            const QByteArray accept
                = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                           QCryptographicHash::Sha1)
                      .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                          "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                          + accept + "\r\n\r\n");
            // 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF next; 0x28
            // is an opening parenthesis. The JSON around it is well formed, so the encoding is the
            // one thing wrong.
            const QByteArray payload("{\"mode\": \"\xc3\x28\"}");
            // 0x81 is a final frame with the text opcode. The second byte holds the length, 14
            // here, with the mask bit clear as frames from a server require. This short form holds
            // for payloads up to 125 bytes.
            socket->write(QByteArray(1, char(0x81)) + char(payload.size()) + payload);
            return;
        }
        }
    }

    Behaviour m_behaviour;
    QTcpServer m_server;
    QByteArray m_request;
};

// A controller on real channels and a manual clock, with a closed loopback port as its default.
struct LiveRig
{
    // With a closed port as the default, a test that calls connect() without an address is
    // refused, while connectTo() with a server's address counts as a change of URL.
    LiveRig()
        : clock(std::make_shared<ManualClock>())
        , controller(QLocale(QLocale::English),
                     DashboardControllerSeams{loopbackUrl(closedLoopbackPort()),
                                              clock,
                                              {},
                                              std::make_shared<SystemRandomSource>(3)})
        , published(&controller, &DashboardController::readingPublished)
    {}

    ApplyUrlResult connectTo(const QString &url) { return controller.applySocketUrl(url); }
    // The index must exist, so tests first wait until published has reached the count they need.
    MatReading publishedAt(int index) const { return readingArgument(published.at(index).at(0)); }

    // The order of these members matters: the controller is built with the clock, and the spy
    // attaches to the controller.
    std::shared_ptr<ManualClock> clock;
    DashboardController controller;
    QSignalSpy published;
};

} // namespace

// Each test builds its own server and rig, so no link, clock or count carries over from one slot
// to the next.
class DashboardControllerSocketTest final : public QObject
{
    Q_OBJECT

private slots:
    void framesAndCommandsOverALiveLink();
    void commandsArriveAtTheDevice();
    void serverEndsTheLink_data();
    void serverEndsTheLink();
    void silentServerTimesOutAndIsAborted();
    void refusedPortIsAnError();
    void httpErrorAnswerIsAFailedHandshake();
    void oversizedMessageEndsTheLinkVisibly();
    void invalidUtf8TextFrameEndsTheLinkVisibly();
    void replacedLinksAreClosed();
    void productionClockThrottlesABurst();
};

// Follows one link through text telemetry, metadata, binary telemetry and malformed input. The
// order counts, since each step checks what the frame before it left behind.
void DashboardControllerSocketTest::framesAndCommandsOverALiveLink()
{
    DeviceServer server;
    LiveRig rig;
    QCOMPARE(rig.connectTo(server.url()), ApplyUrlResult::applied);
    // Exact without a wait: the event loop has not run since the call, so the handshake cannot
    // have finished.
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    QCOMPARE(server.clientCount(), 1);

    // Telemetry as text.
    QJsonObject frame = telemetryFrame(3600, 37.9);
    frame.insert(QStringLiteral("status"),
                 QJsonObject{{QStringLiteral("mock"), true}, {QStringLiteral("mode"), "hotspot"}});
    server.client()->sendTextMessage(frameText(frame));
    QTRY_COMPARE_WITH_TIMEOUT(rig.published.count(), 1, socketWaitMs);
    QCOMPARE(rig.publishedAt(0).maxPressure(), 3600);
    QCOMPARE(rig.publishedAt(0).temperatures().at(0), 37.9);
    QCOMPARE(rig.controller.isRemoteMock(), true);
    QCOMPARE(rig.controller.remoteMode(), QStringLiteral("hotspot"));
    // 3600 is above the limit for high pressure, so this reading starts the streak. The 100 sent
    // further down resets it to 0.
    QCOMPARE(rig.controller.highPressureStreak(), 1);

    // Metadata only.
    server.client()->sendTextMessage(QStringLiteral(R"({"mode": "rolling"})"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.remoteMode(), QStringLiteral("rolling"), socketWaitMs);
    // A frame without a status object resets the mock flag that the telemetry before it had set.
    QCOMPARE(rig.controller.isRemoteMock(), false);

    // Telemetry as binary, once the throttle allows the next publication.
    rig.clock->advance(200ms);
    server.client()->sendBinaryMessage(frameText(telemetryFrame(100)).toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(rig.published.count(), 2, socketWaitMs);
    QCOMPARE(rig.publishedAt(1).maxPressure(), 100);
    QCOMPARE(rig.controller.highPressureStreak(), 0);

    // Malformed messages: one notice, the link stays connected.
    server.client()->sendTextMessage(QStringLiteral("{\"p\": [1, 2"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.errorMessage().has_value(), socketWaitMs);
    QVERIFY(rig.controller.errorMessage()->startsWith(QStringLiteral("Discarded data: ")));
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    rig.clock->advance(2s);
    // A lone 0xFF is not valid UTF-8, but the protocol checks the encoding of text frames only.
    // The bytes therefore reach the controller's own decoder, and the link survives, unlike with
    // an invalid text frame.
    server.client()->sendBinaryMessage(QByteArray("{\"mode\": \"\xff\"}"));
    server.client()->sendTextMessage(QStringLiteral("42"));
    server.client()->sendTextMessage(QStringLiteral(R"({"mode": "after"})"));
    // Messages arrive in order, so once the last one has set the mode, the two bad ones have been
    // handled too. Being a good frame, it also clears whatever notice they left.
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.remoteMode(), QStringLiteral("after"), socketWaitMs);
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected);
    QCOMPARE(rig.published.count(), 2);
}

// Checks the exact words on the wire and their order. The commands are queued for sending at once,
// but the device sees them only when the event loop runs.
void DashboardControllerSocketTest::commandsArriveAtTheDevice()
{
    DeviceServer server;
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    rig.controller.requestSnapshot();
    rig.controller.setMockScenario(QStringLiteral("hotspot"));
    QCOMPARE(rig.controller.errorMessage(), std::nullopt);
    // Waits for the number first, so that the comparison below reports the texts instead of
    // running into a time-out.
    QTRY_COMPARE_WITH_TIMEOUT(server.received.size(), 2, socketWaitMs);
    QCOMPARE(server.received,
             (QStringList{QStringLiteral("snapshot"), QStringLiteral("mode:hotspot")}));
}

void DashboardControllerSocketTest::serverEndsTheLink_data()
{
    QTest::addColumn<bool>("abrupt");
    QTest::newRow("closing handshake") << false;
    QTest::newRow("connection dropped") << true;
}

// Both ways of losing an open link must end as disconnected, not as error, and must leave the text
// on show alone.
void DashboardControllerSocketTest::serverEndsTheLink()
{
    QFETCH(bool, abrupt);
    DeviceServer server;
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    // Valid JSON but not an object, so it produces a notice without touching the link. That gives
    // the test a text which the end of the link could wrongly replace.
    server.client()->sendTextMessage(QStringLiteral("[]"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.errorMessage().has_value(), socketWaitMs);
    const std::optional<QString> notice = rig.controller.errorMessage();

    // abort() drops the TCP connection without a close frame, while close() goes through the
    // closing handshake.
    if (abrupt)
        server.client()->abort();
    else
        server.client()->close();
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(),
                              Esp32ConnectionStatus::disconnected, socketWaitMs);
    QCOMPARE(rig.controller.errorMessage(), notice); // the earlier text stays

    // The channel is still held: a command is handed over and refused by the client.
    rig.controller.requestSnapshot();
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("Could not send command: The WebSocket is not connected."));
    // A refused command changes the text but not the status.
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);
}

void DashboardControllerSocketTest::silentServerTimesOutAndIsAborted()
{
    RawServer server(RawServer::Behaviour::silent);
    LiveRig rig;
    rig.connectTo(server.url());
    // From here on the TCP connection stands and the request has been read in full, so what
    // follows is about a missing answer and not about a slow connection.
    QTRY_VERIFY_WITH_TIMEOUT(server.upgradeRequested, socketWaitMs);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);

    // A command during the handshake is refused, visibly.
    rig.controller.requestSnapshot();
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("Could not send command: The WebSocket is still connecting."));

    // The limit is 4000 ms on the manual clock: 3999 ms is still waiting, one more is too late.
    // Real time spent on the socket above does not count.
    rig.clock->advance(3999ms);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::connecting);
    rig.clock->advance(1ms);
    // Needs no wait, because the timer fires inside advance().
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("ESP32 did not respond. Use simulation or tap Reconnect when it is "
                            "available."));
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 1, socketWaitMs); // the socket was dropped
    // The dropped socket reports its own end afterwards. That late event must not turn the error
    // into disconnected.
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::error);
}

void DashboardControllerSocketTest::refusedPortIsAnError()
{
    LiveRig rig;
    rig.controller.connect(); // the default: a closed loopback port
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::error,
                              socketWaitMs);
    // In the user's words; the client's own text stays available for a tooltip and the log.
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("The device refused the connection. Check that it is on and that the "
                            "address and port are right."));
    QCOMPARE(rig.controller.errorDetail(), QStringLiteral("Connection refused"));
    // The attempt's ready time-out would make a second timer, so 1 also shows that it was
    // cancelled.
    QCOMPARE(rig.clock->activeTimerCount(), 1); // the automatic retry, on the manual clock
    // Nothing else follows (the disconnect that came first, the error that came second).
    QSignalSpy changed(&rig.controller, &DashboardController::changed);
    // Lets the event loop run in real time so that late socket signals get their chance. The retry
    // cannot interfere, since its timer is on the manual clock.
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);
}

void DashboardControllerSocketTest::httpErrorAnswerIsAFailedHandshake()
{
    RawServer server(RawServer::Behaviour::notFound);
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::error,
                              socketWaitMs);
    // An absent detail becomes an empty text, so the check below fails with a message instead of
    // reading an empty optional.
    const QString text = rig.controller.errorDetail().value_or(QString());
    QVERIFY2(text.contains(QStringLiteral("404")), qPrintable(text));
    // The client would otherwise sit in its connecting state for good.
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 1, socketWaitMs);
    QCOMPARE(rig.clock->activeTimerCount(), 1); // the automatic retry
}

void DashboardControllerSocketTest::oversizedMessageEndsTheLinkVisibly()
{
    DeviceServer server;
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    QString huge = frameText(telemetryFrame(1));
    // Trailing spaces are legal after a JSON value, so the message would decode as telemetry if
    // its size were allowed. It exceeds the limit by the length of the frame.
    huge.append(QString(int(DeviceChannel::maxIncomingMessageBytes), QLatin1Char(' ')));
    server.client()->sendTextMessage(huge);
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::error,
                              socketWaitMs);
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("The device sent a message that is too large; the connection was "
                            "closed."));
    const QString text = rig.controller.errorDetail().value_or(QString());
    QVERIFY2(text.contains(QStringLiteral("1048576 bytes")), qPrintable(text));
    // 1009 is the standard WebSocket close code for a message that is too big.
    QVERIFY2(text.contains(QStringLiteral("code 1009")), qPrintable(text));
    // The telemetry at the start of the message must not slip through.
    QCOMPARE(rig.published.count(), 0);
}

void DashboardControllerSocketTest::invalidUtf8TextFrameEndsTheLinkVisibly()
{
    RawServer server(RawServer::Behaviour::invalidUtf8Text);
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::error,
                              socketWaitMs);
    QCOMPARE(rig.controller.errorMessage(),
             QStringLiteral("The device did not follow the WebSocket protocol; the connection was "
                            "closed."));
    const QString text = rig.controller.errorDetail().value_or(QString());
    // 1007 is the standard close code for data that does not match the message type, such as a
    // text frame that is not UTF-8.
    QVERIFY2(text.contains(QStringLiteral("code 1007")), qPrintable(text));
    // The mode in the broken frame was not taken over.
    QCOMPARE(rig.controller.remoteMode(), std::nullopt);
}

// The server's counter runs through the whole test: 1 after the reconnect, 2 after the simulation
// starts, 3 after dispose. Each step must therefore end exactly one link.
void DashboardControllerSocketTest::replacedLinksAreClosed()
{
    DeviceServer server;
    LiveRig rig;
    rig.connectTo(server.url());
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);

    // Reconnect: the old link is closed, a new one opens.
    QCOMPARE(rig.connectTo(QStringLiteral("  ") + server.url()), ApplyUrlResult::reconnected);
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 1, socketWaitMs);
    // Both accepted links count, the closed one included.
    QCOMPARE(server.clientCount(), 2);

    // The simulation takes over: the link goes, and device frames no longer count.
    rig.controller.toggleSimulation();
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 2, socketWaitMs);
    QCOMPARE(rig.controller.connectionStatus(), Esp32ConnectionStatus::disconnected);

    // Dispose closes a live link as well.
    rig.controller.connect();
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    rig.controller.dispose();
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 3, socketWaitMs);
}

void DashboardControllerSocketTest::productionClockThrottlesABurst()
{
    // The production clock and timers, end to end: a burst is published as its first reading at
    // once and its newest one when the throttle's real timer fires.
    DeviceServer server;
    DashboardControllerSeams seams;
    // Only the address is set; the other seams keep their defaults.
    seams.defaultSocketUrl = server.url();
    DashboardController controller(QLocale(QLocale::English), std::move(seams));
    QSignalSpy published(&controller, &DashboardController::readingPublished);
    controller.connect();
    QTRY_COMPARE_WITH_TIMEOUT(controller.connectionStatus(), Esp32ConnectionStatus::connected,
                              socketWaitMs);
    for (int i = 1; i <= 20; ++i)
        server.client()->sendTextMessage(frameText(telemetryFrame(i)));
    // Waits for the value of the newest reading, because the number of publications is not fixed.
    // The test for emptiness comes first, since last() needs an element.
    QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty()
                                 && readingArgument(published.last().at(0)).maxPressure() == 20,
                             socketWaitMs);
    // Superseded readings were dropped (how many depends on how the burst was read).
    QVERIFY2(published.count() < 20, qPrintable(QString::number(published.count())));
    // Nothing was published before it, so the first reading of the burst does not wait for the
    // throttle.
    QCOMPARE(readingArgument(published.first().at(0)).maxPressure(), 1);
    QCOMPARE(controller.highPressureStreak(), 0);
}

// Provides a main with a QCoreApplication, whose event loop the sockets and timers need, and no
// GUI.
QTEST_GUILESS_MAIN(DashboardControllerSocketTest)
#include "dashboard_controller_socket_test.moc"
