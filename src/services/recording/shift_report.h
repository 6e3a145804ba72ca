#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "services/recording/recording_types.h"

#include <QPageSize>
#include <QString>

#include <optional>

class AppLocalizations;
class QLocale;
class RecordingReader;

// What the repositioning figures of a report are measured against: the care plan's intervals and
// hold times, and the posture mode of a session that recorded no change of mode (a recorded change
// tells the mode before it, since there are only two).
struct ShiftReportCare
{
    RepositionSettings settings;
    PatientPostureMode startPosture = PatientPostureMode::supine;
};

// A4, or Letter where it is the usual paper (the US and the countries that follow it).
QPageSize::PageSizeId reportPageSize(const QLocale &locale);

// Writes the shift report of `session` (limited to from..to) as a PDF in the language of `l10n`:
// session and source, time range, data gaps, peak pressure and time above the high-pressure
// threshold, the highest temperature per sensor and the temperature alerts, repositioning
// adherence and the longest time at pressure per zone (measured against `care`), the events and
// care log, and charts of peak pressure and temperatures over
// time. Needs a QGuiApplication (fonts). Returns an error text, empty on success.
QString writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from = {},
                         std::optional<Timestamp> to = {}, const ShiftReportCare &care = {});
