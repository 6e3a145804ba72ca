#pragma once

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <optional>

// One message for the ward's broker.
struct WardMessage
{
    // What the message is decides what the outbox may drop when the broker is away.
    enum class Kind { state, presence, map, event };

    Kind kind = Kind::state;
    QByteArray topic;
    QByteArray payload;
    int qos = 1;
    bool retain = false;
};

// The messages waiting for the broker, bounded so that a broker away for hours cannot eat the
// bedside's memory. The retained `state` and `presence` are replaced in place by a newer one of
// the same topic (only the last one matters to a receiver); maps go first when the outbox is
// full (a second-old picture of the mat is worth nothing); events are kept up to their own limit,
// the oldest dropped first and counted, and the receiver sees the gap in the sequence numbers.
class WardOutbox final
{
public:
    struct Limits
    {
        std::size_t maps = 5;
        std::size_t events = 5000;
    };

    WardOutbox() = default;
    explicit WardOutbox(Limits limits)
        : m_limits(limits)
    {}

    void push(WardMessage message);
    // The oldest waiting message, taken out; none when empty.
    std::optional<WardMessage> take();
    // Puts a message taken but not delivered back at the front; a state or presence only when no
    // newer one of its topic waits (that one says what is true now).
    void putBack(WardMessage message);

    bool isEmpty() const { return m_messages.empty(); }
    std::size_t size() const { return m_messages.size(); }
    std::size_t mapCount() const { return m_maps; }
    std::size_t eventCount() const { return m_events; }
    quint64 droppedMaps() const { return m_droppedMaps; }
    quint64 droppedEvents() const { return m_droppedEvents; }
    const Limits &limits() const { return m_limits; }

private:
    void dropOldest(WardMessage::Kind kind);
    void count(const WardMessage &message, int delta);

    Limits m_limits;
    std::deque<WardMessage> m_messages;
    std::size_t m_maps = 0;
    std::size_t m_events = 0;
    quint64 m_droppedMaps = 0;
    quint64 m_droppedEvents = 0;
};
