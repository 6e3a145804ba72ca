#pragma once

#include "services/recording/recording_error.h"

#include <QString>

class AppLocalizations;

// A failure on the recordings in the user's language, as it reads after "The export failed: " and
// the like. The technical detail is never part of it: it belongs to the log.
QString recordingErrorText(const RecordingError &error, const AppLocalizations &l10n);

// The catalog key of a code's words.
QString recordingErrorKey(RecordingErrorCode code);
