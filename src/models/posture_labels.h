#pragma once

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h" // the sensor-label lists belong to the same vocabulary
#include "models/enums.h"

#include <QString>

class MatReading;

// Catalog key of the body zone under pressure cell `cellIndex` (row-major 0..63) for a posture
// mode. Rows 0-1 lie under the sacrum, rows 2-4 under the ischia or pelvis, rows 5-7 under the
// thighs; columns 0-3 are the left half and 4-7 the right half. Every mode other than seated
// takes the supine wording.
QString hotspotZoneKey(int cellIndex, PatientPostureMode mode);

// Catalog key of a shorter name for the zone of `zoneKey`, used before any ellipsis when the full
// name does not fit (it keeps left and right), or an empty string when the full name is short.
QString shortZoneKey(const QString &zoneKey);

// The localized, lower-case name of the body zone over the reading's hotspot (its first most
// loaded cell), or the "no reading" text when every cell is zero.
QString describeHotspotZone(const MatReading &reading, PatientPostureMode mode,
                            const AppLocalizations &localizations);
