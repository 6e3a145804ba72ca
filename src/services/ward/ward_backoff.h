#pragma once

#include <algorithm>
#include <chrono>

// Delays between connection attempts to the ward's broker: 2 s, doubling up to 30 s, back to
// 2 s after a connection succeeded. A ward of eighty beds whose broker restarts must not come
// back all at the same instant forever, nor wait minutes for a broker that is already back.
class WardBackoff final
{
public:
    static constexpr std::chrono::milliseconds first{2000};
    static constexpr std::chrono::milliseconds longest{30000};

    std::chrono::milliseconds next()
    {
        const std::chrono::milliseconds delay = m_next;
        m_next = std::min(m_next * 2, longest);
        return delay;
    }
    void reset() { m_next = first; }

private:
    std::chrono::milliseconds m_next = first;
};
