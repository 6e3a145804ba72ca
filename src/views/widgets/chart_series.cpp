/*
 * Finds the point nearest to a given time by binary search, which needs the points sorted by
 * ascending time.
 */
#include "views/widgets/chart_series.h"

#include <algorithm>
#include <cmath>

qsizetype nearestTrendPoint(const TrendPoints &points, double seconds, double maxDistance)
{
    const auto it = std::lower_bound(points.begin(), points.end(), seconds,
                                     [](const TrendPoint &p, double s) { return p.seconds < s; });
    qsizetype best = -1;
    double bestDistance = maxDistance;
    // Only the neighbours either side of the insertion point can be nearest; gaps never are.
    for (auto candidate : {it - 1, it}) {
        if (candidate < points.begin() || candidate >= points.end() || std::isnan(candidate->value))
            continue;
        const double distance = std::abs(candidate->seconds - seconds);
        // The limit is inclusive and a tie goes to the later point: with points at 10 and 20, time
        // 15 and limit 5, the result is index 1.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = candidate - points.begin();
        }
    }
    return best;
}
