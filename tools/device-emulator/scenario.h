#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

// The test scenarios the emulated mat can play. Each is a picture a caregiver would recognise,
// shaped so that the dashboard's rules give the advice the scenario is named after.
enum class Scenario {
    empty, // nobody on the mat, clinical sensors without contact: "waiting for readings"
    supine, // lying on the back, symmetric sacral and pelvic load, normal skin: "safe"
    left, // weight on the left side: "left side overloaded"
    right, // weight on the right side: "right side overloaded"
    hotspot, // one sacral cell above 3500 and a warm sacral sensor: elevated, then prolonged
    rolling, // the load moves from the left edge to the right edge and back
    turning, // back, left side, back, right side, back..., one position per turn period
    still, // lying on the back without ever moving: the sacrum stays loaded (turn overdue)
    seated, // sitting upright; every turn period the weight shifts forward for 20 s
};

inline constexpr std::array<Scenario, 9> allScenarios = {
    Scenario::empty,   Scenario::supine,  Scenario::left,  Scenario::right,  Scenario::hotspot,
    Scenario::rolling, Scenario::turning, Scenario::still, Scenario::seated,
};

// One line per scenario for --help: its name and what it shows.
QString scenarioDescription(Scenario scenario);

// The name used on the wire ("mode:left", "status"."mode").
QString scenarioName(Scenario scenario);
// Exact, case-sensitive match of a wire name.
std::optional<Scenario> scenarioFromName(QStringView name);
// The wire names in the order above.
QStringList scenarioNames();

// One sample of the mat: what a telemetry frame carries.
struct MatSample
{
    QList<int> pressures; // 64 cells, row-major, 0..4095
    QList<double> temperatures; // NTC1..NTC6 in degrees Celsius, one decimal
    QList<bool> ntcValid; // one flag per sensor
};

// The sample a scenario shows `seconds` after it started. Pure and deterministic, so that a
// scenario looks alive (a slow ripple of a few percent, a moving load) while every sample keeps
// the figures the scenario promises.
// How the moving scenarios move.
struct ScenarioShape
{
    // Time between the turns (turning) or the weight shifts (seated).
    double turnEverySeconds = 120.0;
    // Turning: after the first period on the back, 30-degree tilts to the left and the right in
    // turn instead of full turns (the sacrum keeps about 58 % of its load on the back).
    bool tilt = false;
    // Seated: how much of the load on the ischia and sacrum a shift takes away (onto the feet and
    // the thighs).
    int shiftPercent = 40;
};
// How long the seated scenario's weight shift lasts (longer than the 15 s seated hold), or half
// the period when that is shorter.
inline constexpr double seatedShiftSeconds = 20.0;

// `turnEverySeconds` is the turning scenario's time between turns.
MatSample scenarioSample(Scenario scenario, double seconds, double turnEverySeconds = 120.0);
MatSample scenarioSample(Scenario scenario, double seconds, const ScenarioShape &shape);

// Where the turning scenario has the person `seconds` after it started: the back for the first
// period, then the left side, the back, the right side, the back again, and so on.
enum class TurningPosition { back, left, right };
TurningPosition turningPosition(double seconds, double turnEverySeconds, bool tilt = false);
// Whether the seated scenario has the weight shifted forward `seconds` after it started.
bool seatedShifted(double seconds, double turnEverySeconds);

// How long one left-right-left sweep of the rolling scenario takes.
inline constexpr double rollingPeriodSeconds = 8.0;
