#pragma once

#include <QList>
#include <array>
#include <optional>

class MatReading;

// Load figures of one reading, for seating and bed-mapping review: contact area, centre of
// pressure, left/right balance, the share of each body zone and the temperature asymmetry of the
// paired sensors. Pure functions; pressures stay in the mat's raw units, lengths are in cm and
// areas in cm² of the 40 x 40 cm active area (8 x 8 cells of 5 x 5 cm). Cells past the 64th are
// ignored, missing ones count as 0 and negative values as 0, so a malformed list never bends a
// figure. Every figure is decision support, not a diagnosis.

// A cell at or above this raw value is in contact with the body.
inline constexpr int contactThreshold = 200;
inline constexpr double cellSideCm = 5.0;
inline constexpr double cellAreaCm2 = cellSideCm * cellSideCm;
inline constexpr double matSideCm = 8 * cellSideCm;
// Default of the asymmetry setting: a warmer twin by this much or more is flagged.
inline constexpr double defaultAsymmetryThreshold = 1.0;

// Number of cells in contact and their area.
int contactCellCount(const MatReading &reading);
double contactAreaCm2(const MatReading &reading);

// The value-weighted centroid of the cells in contact, measured to the centre of each cell:
// from the sacral edge (row 0) towards the thighs and from the left edge (column 0, the
// patient's left) towards the right.
struct CentreOfPressure
{
    double fromSacralEdgeCm;
    double fromLeftEdgeCm;

    // Positive when the centre lies right of the mat's middle line, negative when left.
    double lateralShiftCm() const { return fromLeftEdgeCm - matSideCm / 2; }
    bool operator==(const CentreOfPressure &) const = default;
};
// None when no cell is in contact.
std::optional<CentreOfPressure> centreOfPressure(const MatReading &reading);

// Shares of the total load in columns 0-3 (left) and 4-7 (right), in %; they add up to 100.
struct LoadBalance
{
    double leftPercent;
    double rightPercent;
    bool operator==(const LoadBalance &) const = default;
};
// None when the mat carries no load at all.
std::optional<LoadBalance> leftRightBalance(const MatReading &reading);

// The five body zones of the mat, as the hotspot zone names read it: the sacral band (rows 0-1,
// whole width), the middle band (rows 2-4: ischia seated, pelvis supine) and the thigh band
// (rows 5-7), each of the last two split into the left (columns 0-3) and right (4-7) halves.
enum class LoadZone { sacral, leftMiddle, rightMiddle, leftThigh, rightThigh };
inline constexpr int loadZoneCount = 5;
LoadZone loadZoneOfCell(int cellIndex);

struct ZoneShares
{
    // Share of the total load of each zone, in LoadZone order, in %; they add up to 100.
    std::array<double, loadZoneCount> percent;
    // Sacral band plus the middle band: the load over the bony prominences, in %.
    double bonyProminencePercent;

    double share(LoadZone zone) const { return percent[static_cast<std::size_t>(zone)]; }
    bool operator==(const ZoneShares &) const = default;
};
// None when the mat carries no load at all.
std::optional<ZoneShares> zoneShares(const MatReading &reading);

// One left/right pair of clinical sensors: NTC1/NTC2 (thighs) and NTC3/NTC4 (ischia or pelvis).
struct TemperatureAsymmetry
{
    int leftIndex;
    int rightIndex;
    // Absolute difference, set only when both sensors are valid and their values finite.
    std::optional<double> difference;
    // The warmer sensor's index, set only when the difference reaches the threshold.
    std::optional<int> warmerIndex;

    bool isFlagged() const { return warmerIndex.has_value(); }
    bool operator==(const TemperatureAsymmetry &) const = default;
};
inline constexpr std::array<std::pair<int, int>, 2> temperaturePairs = {{{0, 1}, {2, 3}}};
// The pair's asymmetry; `threshold` in °C (at or above flags). A threshold that is not a
// positive finite number flags nothing.
TemperatureAsymmetry temperatureAsymmetry(const MatReading &reading, int leftIndex, int rightIndex,
                                          double threshold = defaultAsymmetryThreshold);
// Both pairs, thighs first.
QList<TemperatureAsymmetry> temperatureAsymmetries(const MatReading &reading,
                                                   double threshold = defaultAsymmetryThreshold);

// Everything above for one reading, computed in one pass over the cells.
struct LoadFigures
{
    int contactCells = 0;
    double contactAreaCm2 = 0;
    std::optional<CentreOfPressure> centre;
    std::optional<LoadBalance> balance;
    std::optional<ZoneShares> zones;
    QList<TemperatureAsymmetry> asymmetries;
};
LoadFigures loadFigures(const MatReading &reading, double threshold = defaultAsymmetryThreshold);
