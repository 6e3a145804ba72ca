/*
 * Turns the recording status into at most one message for the user. The conditions are tested in
 * order of weight and the first that holds decides, so a lesser one stays hidden until the greater
 * has cleared.
 */
#include "services/recording/recording_status_text.h"

#include "core/localization/app_localizations.h"

#include <QDateTime>

namespace {

// The switch has no default, so compilers that check enum switches can point out a fault added
// without a text.
QString faultMessage(RecordingFault fault, const AppLocalizations &l10n)
{
    switch (fault) {
    case RecordingFault::diskFull:
        return l10n.text(QStringLiteral("recording_fault_disk_full"));
    case RecordingFault::readOnly:
        return l10n.text(QStringLiteral("recording_fault_read_only"));
    case RecordingFault::locked:
        return l10n.text(QStringLiteral("recording_fault_locked"));
    case RecordingFault::corrupt:
        return l10n.text(QStringLiteral("recording_fault_corrupt"));
    case RecordingFault::newerFormat:
        return l10n.text(QStringLiteral("recording_fault_newer_format"));
    case RecordingFault::other:
        // The database's own text is English and technical: it goes to the tooltip and the log.
        return l10n.text(QStringLiteral("recording_fault_unexpected"));
    // The caller tests for this first; it is listed to keep the switch complete, and gives an
    // empty text.
    case RecordingFault::none:
        break;
    }
    return {};
}

} // namespace

QString recordingStatusMessage(const RecordingStatus &status, const AppLocalizations &l10n)
{
    if (status.fault != RecordingFault::none) {
        QString message = faultMessage(status.fault, l10n);
        if (status.retrying)
            message += QLatin1Char(' ') + l10n.text(QStringLiteral("recording_retrying"));
        return message;
    }
    if (status.droppedReadings > 0) {
        return l10n.text(QStringLiteral("recording_lossy"),
                         {{QStringLiteral("count"), status.droppedReadings}});
    }
    if (!status.movedAsideFile.isEmpty()) {
        return l10n.text(QStringLiteral("recording_file_replaced"),
                         {{QStringLiteral("file"), status.movedAsideFile}});
    }
    // Timestamps count microseconds and QDateTime takes milliseconds, hence the division:
    // 1,500,999 becomes 1,500. The date is then written in the short format of the user's locale.
    if (status.retentionRefusedNewest) {
        const QDateTime newest = QDateTime::fromMSecsSinceEpoch(
            toMicroseconds(*status.retentionRefusedNewest) / 1000);
        return l10n.text(QStringLiteral("recording_clock_suspect"),
                         {{QStringLiteral("newest"),
                           l10n.locale().toString(newest, QLocale::ShortFormat)}});
    }
    return {};
}
