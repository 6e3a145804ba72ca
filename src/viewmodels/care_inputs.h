#pragma once

#include <optional>

class CareController;
class DashboardController;
class MatReading;

// Tells the care model what the dashboard's link knows: which source the readings come from
// (the device or the built-in simulation, each with its own care model), the posture mode, and
// whether data is current and when the newest reading came. `latest` is the newest published
// reading, or none before the first; its time speaks for the source only when it came from it.
void updateCareInputs(CareController &care, const DashboardController &controller,
                      const std::optional<MatReading> &latest);
