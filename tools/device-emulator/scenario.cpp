#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Grid = std::array<std::array<int, 8>, 8>;
using Temperatures = std::array<double, 6>;

// Lying on the back: the sacrum over the middle of the top rows, the pelvis and buttocks below
// it, the backs of the thighs further down. Mirror-symmetric, so neither side dominates; the
// average stays near 720, well below the 900 of the safe state, and the peak (2400, over the
// sacrum) below anything the pressure rules react to.
constexpr Grid supineGrid = {{
    {0, 120, 600, 1500, 1500, 600, 120, 0},
    {40, 400, 1300, 2400, 2400, 1300, 400, 40},
    {150, 1100, 1700, 1400, 1400, 1700, 1100, 150},
    {200, 1500, 1900, 1100, 1100, 1900, 1500, 200},
    {150, 1200, 1400, 700, 700, 1400, 1200, 150},
    {80, 700, 800, 250, 250, 800, 700, 80},
    {60, 600, 650, 150, 150, 650, 600, 60},
    {30, 400, 450, 80, 80, 450, 400, 30},
}};

// Turned onto the left side: the weight sits over the left hip and thigh. The left columns carry
// about 85 % of the load and the peak (3300, over the left hip) is above the 3000 at which a side
// overload becomes high risk, yet below 3500 so that no high-pressure streak builds up.
constexpr Grid leftGrid = {{
    {300, 700, 500, 200, 60, 20, 0, 0},
    {900, 1800, 1400, 600, 150, 40, 10, 0},
    {1600, 2800, 2200, 900, 250, 60, 20, 0},
    {1900, 3300, 2600, 1100, 300, 80, 20, 0},
    {1500, 2600, 2000, 800, 220, 60, 10, 0},
    {900, 1700, 1300, 500, 140, 40, 10, 0},
    {600, 1200, 900, 300, 90, 30, 0, 0},
    {300, 700, 500, 150, 50, 10, 0, 0},
}};

// Turned well onto the left side, as a carer turns a person in bed: the left hip and pelvis carry
// the load (peak 3300), the sacrum is nearly free (below 800, under a third of the 2400 it carries
// on the back), the right side is off the mat. Every zone that was loaded before a turn drops
// below half of its load after it, so the dashboard's care model can see each turn.
constexpr Grid turnedLeftGrid = {{
    {120, 280, 200, 80, 20, 10, 0, 0},
    {360, 720, 560, 240, 60, 20, 0, 0},
    {1600, 2800, 2200, 900, 250, 60, 20, 0},
    {1900, 3300, 2600, 1100, 300, 80, 20, 0},
    {1500, 2600, 2000, 800, 220, 60, 10, 0},
    {900, 1700, 1300, 500, 140, 40, 10, 0},
    {600, 1200, 900, 300, 90, 30, 0, 0},
    {300, 700, 500, 150, 50, 10, 0, 0},
}};

// Sitting upright: the ischia (rows 2-4, columns 1-2 and 5-6) carry the peak (3000), the coccyx
// a little, the thighs the rest. Mirror-symmetric.
constexpr Grid seatedGrid = {{
    {0, 60, 200, 500, 500, 200, 60, 0},
    {60, 300, 700, 900, 900, 700, 300, 60},
    {300, 1600, 2000, 900, 900, 2000, 1600, 300},
    {500, 2600, 3000, 1100, 1100, 3000, 2600, 500},
    {500, 2200, 2400, 900, 900, 2400, 2200, 500},
    {400, 1300, 1400, 500, 500, 1400, 1300, 400},
    {300, 1100, 1200, 300, 300, 1200, 1100, 300},
    {200, 800, 900, 100, 100, 900, 800, 200},
}};

// A 30-degree tilt onto the left side: 40 % of the back's picture and 60 % of the full turn's,
// so the sacrum keeps about 58 % of its load (a 42 % drop, a relief) and the left hip carries
// about 2700.
Grid tiltedLeftGrid()
{
    Grid grid{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            grid[row][column] = int(std::lround(0.4 * supineGrid[row][column]
                                                + 0.6 * turnedLeftGrid[row][column]));
    return grid;
}

// Leaning forward: the ischia and sacrum (rows 0-4) lose `percent` of their load; most of it goes
// to the feet, off the mat, and the thighs (rows 5-7) carry up to half more, never reaching the
// sustained level (their peak stays at or below 2100), so that sitting back is not a second relief.
Grid shiftedForwardGrid(int percent)
{
    const double share = std::clamp(percent, 0, 100) / 100.0;
    const double thighFactor = std::min(1.0 + 0.75 * share, 1.5);
    Grid grid = seatedGrid;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            grid[row][column] = int(std::lround(seatedGrid[row][column]
                                                * (row <= 4 ? 1.0 - share : thighFactor)));
    return grid;
}

// The one cell of the hotspot scenario: row 1, column 3, over the sacrum and inside the centre
// band, so it raises the peak without tipping the balance between the sides.
constexpr int hotspotRow = 1;
constexpr int hotspotColumn = 3;
constexpr int hotspotValue = 3800;

// Skin temperatures, NTC1..NTC6 (the last is the ambient reference).
constexpr Temperatures normalSkin = {35.2, 35.3, 35.9, 36.0, 36.3, 23.8};
// Lying on the left side warms the left thigh and pelvis sensors a little.
constexpr Temperatures leftSkin = {36.4, 35.4, 36.6, 35.6, 36.0, 23.8};
constexpr Temperatures rightSkin = {35.4, 36.4, 35.6, 36.6, 36.0, 23.8};
// Sensors without skin contact read the room.
constexpr Temperatures emptyMat = {23.4, 23.2, 23.5, 23.3, 23.6, 23.8};
// The sacral sensor (NTC5) over the hotspot: a temperature alert (37.5 or more) that stays at or
// below 37.8, so the skin-check advice does not hide the pressure advice.
constexpr int warmSensor = 4;
constexpr double warmSensorBase = 37.6;

// Amplitudes of the slow variation that makes consecutive frames differ.
constexpr double pressureRipple = 0.02;
constexpr double temperatureRipple = 0.1;

// Rolling: a body-sized load whose centre travels between these columns.
constexpr double rollingPeak = 2900.0;
constexpr double rollingLeftColumn = 1.0;
constexpr double rollingRightColumn = 6.0;
constexpr double rollingCentreRow = 3.5;

int clampCell(double value)
{
    return std::clamp(static_cast<int>(std::lround(value)), 0, 4095);
}

// The phase depends on the distance from the centre line, so mirrored cells breathe together and
// a symmetric picture stays exactly symmetric.
double rippleFactor(int row, int column, double seconds)
{
    const int fromEdge = std::min(column, 7 - column);
    const double phase = 2.0 * std::numbers::pi * seconds / 4.0 + 0.7 * row + 1.3 * fromEdge;
    return 1.0 + pressureRipple * std::sin(phase);
}

QList<int> ripple(const Grid &grid, double seconds, bool mirrored = false)
{
    QList<int> cells;
    cells.reserve(64);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int value = grid[row][mirrored ? 7 - column : column];
            cells.append(clampCell(value * rippleFactor(row, column, seconds)));
        }
    }
    return cells;
}

QList<int> rollingCells(double seconds)
{
    const double travel = rollingRightColumn - rollingLeftColumn;
    const double centre = rollingLeftColumn +
        travel * (1.0 - std::cos(2.0 * std::numbers::pi * seconds / rollingPeriodSeconds)) / 2.0;
    QList<int> cells;
    cells.reserve(64);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const double dx = column - centre;
            const double dy = row - rollingCentreRow;
            cells.append(clampCell(rollingPeak * std::exp(-dx * dx / 2.5 - dy * dy / 7.0)));
        }
    }
    return cells;
}

double roundToTenth(double value)
{
    return std::round(value * 10.0) / 10.0;
}

QList<double> temperatures(const Temperatures &base, double seconds)
{
    QList<double> values;
    for (int i = 0; i < int(base.size()); ++i) {
        const double phase = 2.0 * std::numbers::pi * seconds / 10.0 + i;
        values.append(roundToTenth(base[i] + temperatureRipple * std::sin(phase)));
    }
    return values;
}

} // namespace

QString scenarioName(Scenario scenario)
{
    switch (scenario) {
    case Scenario::empty:
        return QStringLiteral("empty");
    case Scenario::supine:
        return QStringLiteral("supine");
    case Scenario::left:
        return QStringLiteral("left");
    case Scenario::right:
        return QStringLiteral("right");
    case Scenario::hotspot:
        return QStringLiteral("hotspot");
    case Scenario::rolling:
        return QStringLiteral("rolling");
    case Scenario::turning:
        return QStringLiteral("turning");
    case Scenario::still:
        return QStringLiteral("still");
    case Scenario::seated:
        return QStringLiteral("seated");
    }
    return {};
}

QString scenarioDescription(Scenario scenario)
{
    switch (scenario) {
    case Scenario::empty:
        return QStringLiteral("nobody on the mat, sensors without contact");
    case Scenario::supine:
        return QStringLiteral("lying on the back, symmetric load, normal skin");
    case Scenario::left:
        return QStringLiteral("weight on the left side");
    case Scenario::right:
        return QStringLiteral("weight on the right side");
    case Scenario::hotspot:
        return QStringLiteral("one sacral cell above 3500 and a warm sacral sensor");
    case Scenario::rolling:
        return QStringLiteral("the load moves from the left edge to the right and back");
    case Scenario::turning:
        return QStringLiteral("back, left side, back, right side... one position every "
                              "--turn-every seconds; --tilt: 30-degree tilts left and right");
    case Scenario::still:
        return QStringLiteral("lying on the back without moving: the turn becomes overdue");
    case Scenario::seated:
        return QStringLiteral("sitting upright; every --turn-every seconds the weight shifts "
                              "forward by --shift percent for 20 s");
    }
    return {};
}

std::optional<Scenario> scenarioFromName(QStringView name)
{
    for (Scenario scenario : allScenarios) {
        if (name == scenarioName(scenario))
            return scenario;
    }
    return std::nullopt;
}

QStringList scenarioNames()
{
    QStringList names;
    for (Scenario scenario : allScenarios)
        names.append(scenarioName(scenario));
    return names;
}

TurningPosition turningPosition(double seconds, double turnEverySeconds, bool tilt)
{
    const double period = turnEverySeconds > 0 ? turnEverySeconds : 120.0;
    const auto turns = static_cast<long long>(std::floor(std::max(0.0, seconds) / period));
    // Tilts go from side to side: back from a tilt, the hip would keep too much of its load for
    // a relief the mat can see.
    if (tilt && turns > 0)
        return turns % 2 == 1 ? TurningPosition::left : TurningPosition::right;
    // Back, left, back, right, back...: the turns back onto the back are turns too.
    switch (turns % 4) {
    case 1:
        return TurningPosition::left;
    case 3:
        return TurningPosition::right;
    default:
        return TurningPosition::back;
    }
}

bool seatedShifted(double seconds, double turnEverySeconds)
{
    const double period = turnEverySeconds > 0 ? turnEverySeconds : 120.0;
    const double into = std::fmod(std::max(0.0, seconds), period);
    // The shift ends each period, so the first one comes a whole period after the start.
    return into >= period - std::min(seatedShiftSeconds, period / 2);
}

MatSample scenarioSample(Scenario scenario, double seconds, double turnEverySeconds)
{
    ScenarioShape shape;
    shape.turnEverySeconds = turnEverySeconds;
    return scenarioSample(scenario, seconds, shape);
}

MatSample scenarioSample(Scenario scenario, double seconds, const ScenarioShape &shape)
{
    const double turnEverySeconds = shape.turnEverySeconds;
    MatSample sample;
    sample.ntcValid = QList<bool>(6, true);
    switch (scenario) {
    case Scenario::empty:
        // Exactly zero: any signal at all would read as "pressure without temperature".
        sample.pressures = QList<int>(64, 0);
        sample.temperatures = temperatures(emptyMat, seconds);
        sample.ntcValid = {false, false, false, false, false, true};
        break;
    case Scenario::supine:
    case Scenario::still:
        sample.pressures = ripple(supineGrid, seconds);
        sample.temperatures = temperatures(normalSkin, seconds);
        break;
    case Scenario::turning: {
        static const Grid tilted = tiltedLeftGrid();
        const Grid &side = shape.tilt ? tilted : turnedLeftGrid;
        switch (turningPosition(seconds, turnEverySeconds, shape.tilt)) {
        case TurningPosition::back:
            sample.pressures = ripple(supineGrid, seconds);
            sample.temperatures = temperatures(normalSkin, seconds);
            break;
        case TurningPosition::left:
            sample.pressures = ripple(side, seconds);
            sample.temperatures = temperatures(leftSkin, seconds);
            break;
        case TurningPosition::right:
            sample.pressures = ripple(side, seconds, true);
            sample.temperatures = temperatures(rightSkin, seconds);
            break;
        }
        break;
    }
    case Scenario::seated:
        sample.pressures = seatedShifted(seconds, turnEverySeconds)
                               ? ripple(shiftedForwardGrid(shape.shiftPercent), seconds)
                               : ripple(seatedGrid, seconds);
        sample.temperatures = temperatures(normalSkin, seconds);
        break;
    case Scenario::left:
        sample.pressures = ripple(leftGrid, seconds);
        sample.temperatures = temperatures(leftSkin, seconds);
        break;
    case Scenario::right:
        sample.pressures = ripple(leftGrid, seconds, true);
        sample.temperatures = temperatures(rightSkin, seconds);
        break;
    case Scenario::hotspot: {
        sample.pressures = ripple(supineGrid, seconds);
        const int index = hotspotRow * 8 + hotspotColumn;
        sample.pressures[index] =
            clampCell(hotspotValue * rippleFactor(hotspotRow, hotspotColumn, seconds));
        Temperatures skin = normalSkin;
        skin[warmSensor] = warmSensorBase;
        sample.temperatures = temperatures(skin, seconds);
        break;
    }
    case Scenario::rolling:
        sample.pressures = rollingCells(seconds);
        sample.temperatures = temperatures(normalSkin, seconds);
        break;
    }
    return sample;
}
