#pragma once

#include "core/localization/app_localizations.h"
#include "core/enums.h"

#include <QStringList>

// The six short sensor labels (sensors 0..5, in sensor order) for a posture mode; every mode other
// than seated takes the supine labels.
QStringList ntcDisplayLabelsForMode(const AppLocalizations &l10n, PatientPostureMode mode);

// The six full sensor labels, chosen the same way.
QStringList ntcFullLabelsForMode(const AppLocalizations &l10n, PatientPostureMode mode);
