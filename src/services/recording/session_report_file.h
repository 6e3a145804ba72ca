#pragma once

#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"
#include "services/recording/shift_report.h"

#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class RecordingReader;

struct ReportFileResult
{
    std::optional<RecordingError> error; // none on success and on a stop
    bool cancelled = false; // stopped by `keepGoing`; nothing was written or replaced
};

// Writes the shift report of `session` to `pdfPath` through a temporary file beside it, renamed
// over `pdfPath` once the PDF is whole: a failure or a stop never leaves half a report, nor takes
// an older one away. `keepGoing` is asked with the number of readings read so far, now and then
// while they are read, and once more with -1 (all read) when the PDF is drawn; false stops the
// report.
ReportFileResult writeShiftReportFile(RecordingReader &reader, const SessionInfo &session,
                                      const QString &pdfPath, const AppLocalizations &l10n,
                                      std::optional<Timestamp> from = {},
                                      std::optional<Timestamp> to = {},
                                      const ShiftReportCare &care = {},
                                      const std::function<bool(qint64 readingsRead)> &keepGoing
                                      = {},
                                      const ShiftReportHeader &header = {});
