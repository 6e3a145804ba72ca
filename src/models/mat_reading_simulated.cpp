/*
 * Builds one made-up mat reading from random draws. Two bell-shaped loads, one large and one
 * smaller, are summed with noise into each pressure cell, and each temperature is drawn from a
 * narrow range that one sensor may exceed. The overload without a time stamps the reading with the
 * present moment and hands on to the other, which does the work. All randomness comes through the
 * passed source, so its sequence of draws fixes the values.
 */
#include "models/decimal_rounding.h"
#include "models/mat_reading.h"
#include "models/random_source.h"

#include <algorithm>
#include <cmath>

namespace {

// The load picture: a broad primary peak away from the edges, a smaller secondary load near the
// left or right edge, and noise on every cell.
constexpr double primaryColumnBase = 1.7;
constexpr double primaryColumnRange = 4.6;
constexpr double primaryRowBase = 1.4;
constexpr double primaryRowRange = 5.0;
constexpr double primarySpread = 4.205;
constexpr double primaryAmplitude = 3300.0;
constexpr double secondaryLeftColumn = 1.4;
constexpr double secondaryRightColumn = 6.2;
constexpr double secondaryRowBase = 2.0;
constexpr double secondaryRowRange = 4.6;
constexpr double secondarySpread = 2.205;
constexpr double secondaryAmplitude = 1350.0;
constexpr double baseLevel = 40.0;
constexpr int firstNoiseSpan = 120;
constexpr int secondNoiseSpan = 180;

constexpr double temperatureBase = 34.7;
constexpr double temperatureRange = 2.1;
constexpr double raisedSensorIncrement = 2.6;

// Gives 1 at the centre and falls with distance. The spread divides the squared distance, so with
// 4.205 the load drops to about 37 percent roughly 2.05 cells away.
double gaussian(double column, double row, double centreColumn, double centreRow, double spread)
{
    const double dc = column - centreColumn;
    const double dr = row - centreRow;
    return std::exp(-(dc * dc + dr * dr) / spread);
}

} // namespace

MatReading MatReading::simulated(RandomSource &random)
{
    return simulated(random, nowTimestamp());
}

MatReading MatReading::simulated(RandomSource &random, Timestamp madeAt)
{
    // The draws happen in this fixed order, so a seeded generator reproduces the same readings.
    const double cx1 = primaryColumnBase + primaryColumnRange * random.nextDouble();
    const double cy1 = primaryRowBase + primaryRowRange * random.nextDouble();
    const double cx2 = random.nextBool() ? secondaryLeftColumn : secondaryRightColumn;
    const double cy2 = secondaryRowBase + secondaryRowRange * random.nextDouble();

    QList<int> pressures;
    pressures.reserve(pressureCellCount);
    for (int i = 0; i < pressureCellCount; ++i) {
        const double column = i % columnCount;
        const double row = i / columnCount;
        const double g1 = gaussian(column, row, cx1, cy1, primarySpread);
        const double g2 = gaussian(column, row, cx2, cy2, secondarySpread);
        const int noise1 = random.nextInt(firstNoiseSpan);
        const int noise2 = random.nextInt(secondNoiseSpan);
        // The largest possible sum before clamping is 119 + 40 + 3300 + 1350 + 179 = 4988, reached
        // only if both peaks sit exactly on the same cell.
        const double sum
                = (noise1 + baseLevel) + primaryAmplitude * g1 + secondaryAmplitude * g2 + noise2;
        const long rounded = std::lround(sum);
        pressures.append(static_cast<int>(std::clamp<long>(rounded, minCellValue, maxCellValue)));
    }

    // Any sensor may be the raised one, the ambient reference included.
    const int raised = random.nextInt(temperatureSensorCount);
    QList<double> temperatures;
    temperatures.reserve(temperatureSensorCount);
    for (int i = 0; i < temperatureSensorCount; ++i) {
        // The boolean is drawn only for the chosen sensor, and before that sensor's own
        // temperature. Moving it or drawing it for the others would shift the later values of a
        // seeded run.
        double increment = 0.0;
        if (i == raised && random.nextBool())
            increment = raisedSensorIncrement;
        // A normal sensor lands between 34.7 and 36.8, a raised one between 37.3 and 39.4.
        const double t = (temperatureRange * random.nextDouble() + temperatureBase) + increment;
        temperatures.append(roundToOneDecimal(t));
    }

    return MatReading(pressures, temperatures, QList<bool>(temperatureSensorCount, true),
                      madeAt, true);
}
