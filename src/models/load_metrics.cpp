/*
 * Turns one mat reading into contact, balance, zone and temperature figures. A walk over the cells
 * gathers raw sums in a CellPass, and small converters turn those sums into centimetres or
 * percentages. Centre, balance and zone shares each run their own walk when asked for singly,
 * while loadFigures feeds one walk to all three. Temperatures take a separate path that never
 * touches the cells. No state is kept between calls, so their order does not matter.
 */
#include "models/load_metrics.h"

#include "models/mat_reading.h"

#include <algorithm>
#include <cmath>

namespace {

// Temperatures arrive with one or two decimals; 37.3 - 36.3 is 0.99999999999999645 in binary
// floating point and must still count as a difference of 1.0.
constexpr double asymmetryTolerance = 1e-9;

// The cell values that enter the figures: the first 64, missing ones and negatives as 0.
std::array<int, MatReading::pressureCellCount> cellValues(const MatReading &reading)
{
    // The braces zero the array, which is what makes the cells beyond a short list count as 0.
    std::array<int, MatReading::pressureCellCount> values {};
    const QList<int> &pressures = reading.pressures();
    const qsizetype count = std::min<qsizetype>(pressures.size(), MatReading::pressureCellCount);
    for (qsizetype i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = std::max(0, pressures[i]);
    return values;
}

// Raw sums over two different sets of cells: the contact fields take only cells at or above
// contactThreshold, the others take every cell. A mat reading 100 everywhere therefore has a total
// of 6400 and a balance, but no centre of pressure.
struct CellPass
{
    int contactCells = 0;
    double contactSum = 0;
    double contactRowMoment = 0;
    double contactColumnMoment = 0;
    double total = 0;
    double left = 0;
    std::array<double, loadZoneCount> zones {};
};

CellPass passOverCells(const MatReading &reading)
{
    const auto values = cellValues(reading);
    CellPass pass;
    for (int i = 0; i < MatReading::pressureCellCount; ++i) {
        const double value = values[static_cast<std::size_t>(i)];
        const int row = i / MatReading::columnCount;
        const int column = i % MatReading::columnCount;
        pass.total += value;
        // Splits the mat in half, so the centre columns count here, unlike in
        // MatReading::leftPressureSum, which stops at column 2.
        if (column <= 3)
            pass.left += value;
        pass.zones[static_cast<std::size_t>(loadZoneOfCell(i))] += value;
        if (value >= contactThreshold) {
            ++pass.contactCells;
            pass.contactSum += value;
            // The half moves the position from the cell's edge to its middle; moments stay in cell
            // units until centreFrom scales them.
            pass.contactRowMoment += value * (row + 0.5);
            pass.contactColumnMoment += value * (column + 0.5);
        }
    }
    return pass;
}

std::optional<CentreOfPressure> centreFrom(const CellPass &pass)
{
    // Each contact cell adds at least contactThreshold, so a nonzero count also means a nonzero
    // divisor.
    if (pass.contactCells == 0)
        return std::nullopt;
    // A single contact cell at row 3, column 3 with value 400 has moments of 1400; 1400 / 400 * 5
    // gives 17.5 cm both ways.
    return CentreOfPressure {pass.contactRowMoment / pass.contactSum * cellSideCm,
                             pass.contactColumnMoment / pass.contactSum * cellSideCm};
}

std::optional<LoadBalance> balanceFrom(const CellPass &pass)
{
    // Negatives were already raised to 0, so the total is 0 only when every cell is.
    if (pass.total <= 0)
        return std::nullopt;
    const double left = pass.left / pass.total * 100.0;
    return LoadBalance {left, (pass.total - pass.left) / pass.total * 100.0};
}

std::optional<ZoneShares> zonesFrom(const CellPass &pass)
{
    if (pass.total <= 0)
        return std::nullopt;
    ZoneShares shares {};
    for (std::size_t i = 0; i < shares.percent.size(); ++i)
        shares.percent[i] = pass.zones[i] / pass.total * 100.0;
    const auto at = [&](LoadZone zone) { return pass.zones[static_cast<std::size_t>(zone)]; };
    // Summed from the raw loads before dividing: zones of 300, 200, 100, 250 and 150 give (300 +
    // 200 + 100) / 1000, or 60 %.
    shares.bonyProminencePercent =
        (at(LoadZone::sacral) + at(LoadZone::leftMiddle) + at(LoadZone::rightMiddle)) / pass.total
        * 100.0;
    return shares;
}

std::optional<double> usableTemperature(const MatReading &reading, int index)
{
    // The validity check also rejects negative indexes. The size check is still needed because a
    // reading can be built with flag and temperature lists of different lengths.
    if (!reading.isTemperatureSensorValid(index) || index >= reading.temperatures().size())
        return std::nullopt;
    const double value = reading.temperatures().at(index);
    // A frame can flag a sensor as valid while its value is the string "NaN" or "Infinity".
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Expects an index from 0 to 63. The row is tested first because the sacral band is not split:
// cell 27 (row 3, column 3) is leftMiddle, and cell 28 is rightMiddle.
LoadZone loadZoneOfCell(int cellIndex)
{
    const int row = cellIndex / MatReading::columnCount;
    const bool left = cellIndex % MatReading::columnCount <= 3;
    if (row <= 1)
        return LoadZone::sacral;
    if (row <= 4)
        return left ? LoadZone::leftMiddle : LoadZone::rightMiddle;
    return left ? LoadZone::leftThigh : LoadZone::rightThigh;
}

int contactCellCount(const MatReading &reading)
{
    // Counts without a full pass, so its comparison must stay the same as the one in passOverCells
    // for both counts to agree.
    const auto values = cellValues(reading);
    return int(std::count_if(values.begin(), values.end(),
                             [](int value) { return value >= contactThreshold; }));
}

double contactAreaCm2(const MatReading &reading)
{
    return contactCellCount(reading) * cellAreaCm2;
}

std::optional<CentreOfPressure> centreOfPressure(const MatReading &reading)
{
    return centreFrom(passOverCells(reading));
}

std::optional<LoadBalance> leftRightBalance(const MatReading &reading)
{
    return balanceFrom(passOverCells(reading));
}

std::optional<ZoneShares> zoneShares(const MatReading &reading)
{
    return zonesFrom(passOverCells(reading));
}

TemperatureAsymmetry temperatureAsymmetry(const MatReading &reading, int leftIndex, int rightIndex,
                                          double threshold)
{
    TemperatureAsymmetry result {leftIndex, rightIndex, std::nullopt, std::nullopt};
    const std::optional<double> left = usableTemperature(reading, leftIndex);
    const std::optional<double> right = usableTemperature(reading, rightIndex);
    // The pair keeps its indexes but carries no difference, so it cannot be flagged.
    if (!left || !right)
        return result;
    const double difference = std::abs(*left - *right);
    result.difference = difference;
    // Without the positive check, a threshold of 0 would flag equal temperatures and name the
    // right sensor as warmer.
    const bool thresholdUsable = std::isfinite(threshold) && threshold > 0;
    if (thresholdUsable && difference >= threshold - asymmetryTolerance)
        result.warmerIndex = *left > *right ? leftIndex : rightIndex;
    return result;
}

QList<TemperatureAsymmetry> temperatureAsymmetries(const MatReading &reading, double threshold)
{
    QList<TemperatureAsymmetry> result;
    result.reserve(qsizetype(temperaturePairs.size()));
    // Unusable pairs are appended too, so positions in the result match temperaturePairs.
    for (const auto &[left, right] : temperaturePairs)
        result.append(temperatureAsymmetry(reading, left, right, threshold));
    return result;
}

LoadFigures loadFigures(const MatReading &reading, double threshold)
{
    const CellPass pass = passOverCells(reading);
    LoadFigures figures;
    figures.contactCells = pass.contactCells;
    figures.contactAreaCm2 = pass.contactCells * cellAreaCm2;
    figures.centre = centreFrom(pass);
    figures.balance = balanceFrom(pass);
    figures.zones = zonesFrom(pass);
    figures.asymmetries = temperatureAsymmetries(reading, threshold);
    return figures;
}
