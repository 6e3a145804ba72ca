#pragma once

#include "services/recording/recording_types.h"

#include <QString>

class AppLocalizations;

// What the header says about recording in the user's language; empty when all is well. A fault
// comes first, then readings dropped in this session, then a replaced file.
QString recordingStatusMessage(const RecordingStatus &status, const AppLocalizations &l10n);
