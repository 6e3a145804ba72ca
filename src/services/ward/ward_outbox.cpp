/*
 * One deque holds the four kinds of message in sending order: push adds at the back, take removes
 * from the front, and putBack returns an undelivered message to the front. The map and event
 * counters mirror the deque, so each insertion or removal is paired with a call of count, and push
 * can enforce the limits without scanning. No lock is taken here, so callers on several threads
 * must serialise their calls.
 */
#include "services/ward/ward_outbox.h"

#include <algorithm>

void WardOutbox::push(WardMessage message)
{
    switch (message.kind) {
    case WardMessage::Kind::state:
    case WardMessage::Kind::presence: {
        const auto same = std::find_if(
            m_messages.begin(), m_messages.end(), [&message](const WardMessage &waiting) {
                return waiting.kind == message.kind && waiting.topic == message.topic;
            });
        // Neither of these kinds is counted, so the swap leaves the counters alone; the newer
        // message inherits the old one's place in the queue.
        if (same != m_messages.end()) {
            *same = std::move(message);
            return;
        }
        break;
    }
    case WardMessage::Kind::map:
        // A limit of 0 needs its own exit: m_maps >= 0 always holds, so the loop below would never
        // end.
        if (m_limits.maps == 0) {
            ++m_droppedMaps;
            return;
        }
        // A loop, because putBack checks no limit: with 5 maps waiting, one taken and another
        // pushed meanwhile, putBack makes 6, and the next push drops two before adding its own.
        while (m_maps >= m_limits.maps)
            dropOldest(WardMessage::Kind::map);
        break;
    case WardMessage::Kind::event:
        if (m_limits.events == 0) {
            ++m_droppedEvents;
            return;
        }
        while (m_events >= m_limits.events)
            dropOldest(WardMessage::Kind::event);
        break;
    }
    count(message, 1);
    m_messages.push_back(std::move(message));
}

std::optional<WardMessage> WardOutbox::take()
{
    if (m_messages.empty())
        return std::nullopt;
    WardMessage message = std::move(m_messages.front());
    m_messages.pop_front();
    count(message, -1);
    return message;
}

void WardOutbox::putBack(WardMessage message)
{
    // A state or presence given back while a newer one of its topic waits is out of date. Kept,
    // it would be the one a later push replaces in place, and the older picture would go last.
    if (message.kind == WardMessage::Kind::state || message.kind == WardMessage::Kind::presence) {
        const bool newer = std::any_of(
            m_messages.begin(), m_messages.end(), [&message](const WardMessage &waiting) {
                return waiting.kind == message.kind && waiting.topic == message.topic;
            });
        if (newer)
            return;
    }
    count(message, 1);
    m_messages.push_front(std::move(message));
}

void WardOutbox::dropOldest(WardMessage::Kind kind)
{
    const auto oldest
        = std::find_if(m_messages.begin(), m_messages.end(),
                       [kind](const WardMessage &waiting) { return waiting.kind == kind; });
    if (oldest == m_messages.end())
        return;
    count(*oldest, -1);
    m_messages.erase(oldest);
    if (kind == WardMessage::Kind::map)
        ++m_droppedMaps;
    else
        ++m_droppedEvents;
}

void WardOutbox::count(const WardMessage &message, int delta)
{
    if (message.kind == WardMessage::Kind::map)
        m_maps = std::size_t(qint64(m_maps) + delta);
    else if (message.kind == WardMessage::Kind::event)
        m_events = std::size_t(qint64(m_events) + delta);
}
