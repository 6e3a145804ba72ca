/*
 * Writes a shift report under a temporary name and moves it to the requested path as the last
 * step. The caller's reader supplies the data and carries the stop callback while the report is
 * written. A stop or an error removes the temporary file and leaves the target as it was.
 */
#include "services/recording/session_report_file.h"

#include "services/recording/recording_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

ReportFileResult writeShiftReportFile(RecordingReader &reader, const SessionInfo &session,
                                      const QString &pdfPath, const AppLocalizations &l10n,
                                      std::optional<Timestamp> from, std::optional<Timestamp> to,
                                      const ShiftReportCare &care,
                                      const std::function<bool(qint64 readingsRead)> &keepGoing,
                                      const ShiftReportHeader &header)
{
    ReportFileResult result;
    // For a target report.pdf the temporary name is .report.pdf.XXXXXX in the same folder, with
    // the X's replaced by a unique ending.
    const QFileInfo target(pdfPath);
    // Created 0600 in the report's own folder, so that the rename never crosses file systems.
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    // From here this function owns the file: each later path must either rename it or remove it.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        result.error = RecordingError {RecordingErrorCode::fileNotWritten, pdfPath, 0,
                                       temporary.errorString()};
        return result;
    }
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    if (keepGoing)
        reader.setInterruption(keepGoing);
    std::optional<RecordingError> error
        = writeShiftReport(reader, session, temporaryPath, l10n, from, to, care, header);
    // The file the user asked for is the one named, not its temporary twin.
    if (error && error->code == RecordingErrorCode::fileNotWritten)
        error->path = pdfPath;
    const bool interrupted = reader.wasInterrupted();
    // The reader belongs to the caller and outlives this call, so the callback is taken out again
    // before any return below.
    reader.setInterruption({});
    // A stop takes precedence over an error, so a cancelled report carries none. If the reader was
    // already interrupted, keepGoing is not asked again.
    if (interrupted || (keepGoing && !keepGoing(-1))) {
        QFile::remove(temporaryPath);
        result.cancelled = true;
        return result;
    }
    if (error) {
        QFile::remove(temporaryPath);
        result.error = error;
        return result;
    }
    // On POSIX systems rename replaces an existing target in one step, so another program sees
    // either the old report or the whole new one.
    if (std::rename(QFile::encodeName(temporaryPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        // The error text is taken from errno before the file is removed, as that call may change
        // errno.
        result.error = RecordingError {RecordingErrorCode::fileNotWritten, pdfPath, 0,
                                       QString::fromLocal8Bit(std::strerror(errno))};
        QFile::remove(temporaryPath);
    }
    return result;
}
