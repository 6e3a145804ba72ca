#pragma once

#include "services/recording/recording_types.h"

#include <QString>

class AppLocalizations;

// What the header says about recording in the user's language; empty when all is well. A fault
// comes first (with "tried again by itself" while it is retried), then readings dropped in this
// session, then a replaced file, then old recordings kept because the clock looked wrong. The
// database's own error text is never part of it: it goes to the tooltip and the log.
QString recordingStatusMessage(const RecordingStatus &status, const AppLocalizations &l10n);
