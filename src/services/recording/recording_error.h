#pragma once

#include <QString>

#include <array>

// Why work on the recordings (reading them, exporting, writing a report, deleting a session)
// failed. The services say which failure and its facts; the window or the command line puts them
// into the user's words.
enum class RecordingErrorCode {
    folderNotCreated, // `path`: the folder that could not be made
    fileNotWritten,   // `path`: the file that could not be written or put in place
    unreadable,       // the recordings file could not be read
    unknownFormat,    // `format`: a format this program does not know
    sessionNotFound,  // the session is no longer in the recordings
    changeRefused,    // the recordings file refused a change (a deletion)
};

// Every code, for tables that must cover them all.
inline constexpr std::array allRecordingErrorCodes{
    RecordingErrorCode::folderNotCreated, RecordingErrorCode::fileNotWritten,
    RecordingErrorCode::unreadable,       RecordingErrorCode::unknownFormat,
    RecordingErrorCode::sessionNotFound,  RecordingErrorCode::changeRefused,
};

struct RecordingError
{
    RecordingErrorCode code = RecordingErrorCode::unreadable;
    QString path;
    int format = 0;
    // SQLite's or the system's own words (English, technical): for the log, never shown.
    QString detail;

    bool operator==(const RecordingError &) const = default;
};

// The failure in English for the log: what happened, its facts and the underlying detail.
QString recordingErrorLogText(const RecordingError &error);
