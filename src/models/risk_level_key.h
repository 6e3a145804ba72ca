#pragma once

#include "models/enums.h"

#include <QString>

// The catalog key naming a risk level ("risk_low", "risk_medium", "risk_high"), for the bedside's
// badge and the station's tiles alike.
QString riskLevelKey(RiskLevel level);
