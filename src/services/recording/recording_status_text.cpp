#include "services/recording/recording_status_text.h"

#include "core/localization/app_localizations.h"

QString recordingStatusMessage(const RecordingStatus &status, const AppLocalizations &l10n)
{
    switch (status.fault) {
    case RecordingFault::diskFull:
        return l10n.text(QStringLiteral("recording_fault_disk_full"));
    case RecordingFault::readOnly:
        return l10n.text(QStringLiteral("recording_fault_read_only"));
    case RecordingFault::locked:
        return l10n.text(QStringLiteral("recording_fault_locked"));
    case RecordingFault::corrupt:
        return l10n.text(QStringLiteral("recording_fault_corrupt"));
    case RecordingFault::other:
        return l10n.text(QStringLiteral("recording_fault_other"),
                         {{QStringLiteral("error"), status.faultDetail}});
    case RecordingFault::none:
        break;
    }
    if (status.droppedReadings > 0) {
        return l10n.text(QStringLiteral("recording_lossy"),
                         {{QStringLiteral("count"), status.droppedReadings}});
    }
    if (!status.movedAsideFile.isEmpty()) {
        return l10n.text(QStringLiteral("recording_file_replaced"),
                         {{QStringLiteral("file"), status.movedAsideFile}});
    }
    return {};
}
