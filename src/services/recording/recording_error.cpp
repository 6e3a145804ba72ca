/*
 * Turns a RecordingError into one English line for the log, choosing the sentence by its code and
 * adding the technical detail when there is one.
 */
#include "services/recording/recording_error.h"

QString recordingErrorLogText(const RecordingError &error)
{
    QString text;
    // Only the two file cases use the path, and only the unknown format uses the number. Without a
    // default label, compilers can warn when a new code has no text here.
    switch (error.code) {
    case RecordingErrorCode::folderNotCreated:
        text = QStringLiteral("cannot create the folder %1").arg(error.path);
        break;
    case RecordingErrorCode::fileNotWritten:
        text = QStringLiteral("cannot write %1").arg(error.path);
        break;
    case RecordingErrorCode::unreadable:
        text = QStringLiteral("the recordings could not be read");
        break;
    case RecordingErrorCode::unknownFormat:
        text = QStringLiteral("unknown recording format %1").arg(error.format);
        break;
    case RecordingErrorCode::sessionNotFound:
        text = QStringLiteral("no such session");
        break;
    case RecordingErrorCode::changeRefused:
        text = QStringLiteral("the recordings file refused the change");
        break;
    }
    // With the path "a.csv" and the detail "disk full" the line reads "cannot write a.csv: disk
    // full"; without a detail no colon is left hanging.
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text;
}
