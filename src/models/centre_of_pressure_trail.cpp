/*
 * Keeps a time-ordered window of pressure centres: each accepted reading is appended, then points
 * that fell out of the span are dropped from the front.
 */
#include "models/centre_of_pressure_trail.h"

#include <algorithm>

CentreOfPressureTrail::CentreOfPressureTrail(std::chrono::microseconds span)
    : m_span(span)
{}

void CentreOfPressureTrail::add(Timestamp timestamp, std::optional<CentreOfPressure> centre)
{
    if (!m_points.isEmpty()) {
        const Timestamp newest = m_points.last().timestamp;
        if (timestamp == newest)
            return;
        if (timestamp < newest)
            m_points.clear();
    }
    m_points.append({timestamp, centre});
    const Timestamp cutOff = timestamp - m_span;
    // Times ascend, so the stale points form a prefix. With a 60 s span and a newest reading at
    // 100 s, a point at exactly 40 s stays.
    const auto firstKept = std::find_if(m_points.begin(), m_points.end(),
                                        [cutOff](const Point &p) { return p.timestamp >= cutOff; });
    m_points.erase(m_points.begin(), firstKept);
}

double CentreOfPressureTrail::age(Timestamp timestamp) const
{
    // Also keeps the division below away from a zero span.
    if (m_points.isEmpty() || m_span.count() <= 0)
        return 1.0;
    const double elapsed =
        std::chrono::duration<double>(m_points.last().timestamp - timestamp).count();
    return std::clamp(elapsed / std::chrono::duration<double>(m_span).count(), 0.0, 1.0);
}
