#pragma once

#include <algorithm>

// How many readings in a row have had at least one high-pressure point. A streak of three or more
// is sustained high pressure, which turns an elevated reading into a pressure alert. The live
// controller, the replay of a recording and the ward link all count it with this one type, so a
// replayed or relayed streak is the streak the bedside showed.
class HighPressureStreak final
{
public:
    // The count stops here: a mat left loaded for days must not overflow it, and the screen has
    // room for three digits.
    static constexpr int cap = 999;
    // From this many readings in a row on, the high pressure is sustained.
    static constexpr int sustainedAfter = 3;

    constexpr HighPressureStreak() = default;

    // Whether a streak of `count` readings is sustained high pressure.
    static constexpr bool isSustained(int count) { return count >= sustainedAfter; }

    // One more reading, with or without a high-pressure point: the streak grows up to the cap,
    // or starts again from zero.
    constexpr void add(bool hasHighPressurePoint)
    {
        m_count = hasHighPressurePoint ? std::min(m_count + 1, cap) : 0;
    }
    // Starts again from zero (the readings now come from another source).
    constexpr void reset() { m_count = 0; }

    constexpr int count() const { return m_count; }
    constexpr bool isSustained() const { return isSustained(m_count); }

    friend constexpr bool operator==(HighPressureStreak, HighPressureStreak) = default;

private:
    int m_count = 0;
};
