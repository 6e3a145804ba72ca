/*
 * Folds readings one by one into running figures. Each new reading first settles the time since
 * the previous one, using the flags that one left behind, and then replaces those flags with its
 * own. The newest reading therefore adds no time until another follows. Readings must come in time
 * order, since a step back would subtract from the totals.
 */
#include "services/recording/shift_summary.h"

#include <algorithm>

// Needs m_last to be set, and must run before add() overwrites it and the two flags.
void ShiftSummary::closeInterval(Timestamp until)
{
    // A reading holds until the next one; across a gap nobody knows, so the gap adds nothing.
    const std::chrono::microseconds span = until - *m_last;
    // A span of exactly 10 s still counts in full; 10.1 s counts as zero.
    const auto held = span > gapThreshold ? std::chrono::microseconds(0) : span;
    if (m_lastAboveHigh)
        m_aboveHigh += held;
    if (m_lastAlert)
        m_alertTime += held;
}

void ShiftSummary::add(const MatReading &reading)
{
    const Timestamp time = reading.timestamp();
    if (m_last) {
        closeInterval(time);
        if (time - *m_last > gapThreshold)
            m_gaps.append(Gap {*m_last, time});
    } else {
        m_first = time;
    }
    m_last = time;
    ++m_count;

    const int peak = reading.maxPressure();
    // Strictly greater, so a tie keeps the time of the earliest peak.
    if (!m_peak || peak > m_peak->value)
        m_peak = Peak {peak, time};
    m_lastAboveHigh = peak > MatReading::highPressureThreshold;
    const bool alert = reading.clinicalTemperatureAlertCount() > 0;
    // Only a change from no alert to alert counts; an alert on both sides of a gap stays one
    // episode.
    if (alert && !m_lastAlert)
        ++m_alertEpisodes;
    m_lastAlert = alert;

    ChartPoint point {time, peak, {}};
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        if (!reading.isTemperatureSensorValid(i))
            continue;
        const double celsius = reading.temperatures()[i];
        point.temperatures[i] = celsius;
        if (!m_maxima[i].celsius || celsius > *m_maxima[i].celsius)
            m_maxima[i] = SensorMaximum {celsius, time};
    }
    m_points.append(point);
}

std::chrono::microseconds ShiftSummary::gapTime() const
{
    std::chrono::microseconds total {0};
    for (const Gap &gap : m_gaps)
        total += gap.end - gap.start;
    return total;
}

QList<ShiftSummary::ChartPoint> ShiftSummary::chartPoints(int maxPoints) const
{
    if (maxPoints <= 0 || m_points.size() <= maxPoints)
        return m_points;
    // Rounded up to keep within maxPoints: 1000 readings at 300 give buckets of 4, so 250 points.
    const qsizetype bucket = (m_points.size() + maxPoints - 1) / maxPoints;
    QList<ChartPoint> thinned;
    thinned.reserve(maxPoints + 1);
    for (qsizetype start = 0; start < m_points.size(); start += bucket) {
        const qsizetype end = std::min(m_points.size(), start + bucket);
        // The point keeps its bucket's first time, even when a maximum comes from a later reading.
        ChartPoint point = m_points[start];
        for (qsizetype i = start + 1; i < end; ++i) {
            if (m_points[i].peakPressure > point.peakPressure)
                point.peakPressure = m_points[i].peakPressure;
            for (int s = 0; s < MatReading::temperatureSensorCount; ++s) {
                const auto &value = m_points[i].temperatures[s];
                if (value && (!point.temperatures[s] || *value > *point.temperatures[s]))
                    point.temperatures[s] = value;
            }
        }
        thinned.append(point);
    }
    return thinned;
}
