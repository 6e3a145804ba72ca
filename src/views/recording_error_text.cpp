/*
 * Puts a failure on the recordings into words in two steps: the code picks a catalog key, and the
 * catalog's sentence is then filled with the path and the format number from the error.
 */
#include "views/recording_error_text.h"

#include "core/localization/app_localizations.h"

QString recordingErrorKey(RecordingErrorCode code)
{
    switch (code) {
    case RecordingErrorCode::folderNotCreated:
        return QStringLiteral("recording_error_folder_not_created");
    case RecordingErrorCode::fileNotWritten:
        return QStringLiteral("recording_error_file_not_written");
    case RecordingErrorCode::unreadable:
        return QStringLiteral("recording_error_unreadable");
    case RecordingErrorCode::unknownFormat:
        return QStringLiteral("recording_error_unknown_format");
    case RecordingErrorCode::sessionNotFound:
        return QStringLiteral("recording_error_session_not_found");
    case RecordingErrorCode::changeRefused:
        return QStringLiteral("recording_error_change_refused");
    }
    // Reached only by a value outside the enumerators. With no default above, a compiler can still
    // warn when a new code has no case.
    return QStringLiteral("recording_error_unreadable");
}

QString recordingErrorText(const RecordingError &error, const AppLocalizations &l10n)
{
    // The format number as written on disk, without a locale's grouping.
    return l10n.text(recordingErrorKey(error.code),
                     {{QStringLiteral("path"), error.path},
                      {QStringLiteral("value"), QString::number(error.format)}});
}
