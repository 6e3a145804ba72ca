#pragma once

#include "services/ward/ward_outbox.h"

#include <QObject>

// Why the ward's broker cannot be reached, or refused this bed. The app puts it into words.
enum class WardFault {
    none,
    unreachable,        // no answer, refused, or the link dropped
    brokerNotTrusted,   // the broker's certificate does not verify against the configured CA
    certificateRefused, // the broker refused this bed's certificate (unknown CA, expired, revoked)
    identityRefused,    // connected, but the broker refused the identity (not authorized)
    wrongPassword,      // the user name or password was refused
    publishRefused,     // connected, but the broker no longer takes this identity's messages
    subscriptionRefused, // connected, but the broker refused a subscription
    badLocalFiles,      // the CA, certificate, key or password file cannot be used
    protocol,           // the broker spoke something unexpected
};

// The ward link's way to its broker: messages in, delivered when the broker is there, with
// reconnection and the bounded outbox behind it. The publisher and its tests see only this.
class WardTransport : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardTransport)

public:
    using QObject::QObject;
    ~WardTransport() override;

    // Starts connecting, and keeps reconnecting until stop().
    virtual void start() = 0;
    virtual void publish(WardMessage message) = 0;
    // Asks the broker for the messages matching `filter` (an MQTT topic filter), now and after
    // every reconnection; they arrive as messageReceived().
    virtual void subscribe(const QByteArray &filter, int qos) = 0;
    // Delivers what is waiting and `last` (bounded by a short wait), then leaves the broker
    // cleanly, so that the broker does not send the will.
    virtual void stop(std::optional<WardMessage> last) = 0;

    virtual bool isConnected() const = 0;
    virtual WardFault fault() const = 0;
    virtual quint64 droppedMaps() const = 0;
    virtual quint64 droppedEvents() const = 0;

signals:
    // Connected (anew): retained messages should be published again.
    void connected();
    // Connection or fault changed.
    void statusChanged();
    // A message of a subscription. `retained`: the broker's stored copy, sent because this client
    // (re)subscribed, not a message published just now.
    void messageReceived(const QByteArray &topic, const QByteArray &payload, bool retained);
};
