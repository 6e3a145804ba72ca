#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"

#include <QPageSize>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
class QLocale;
class RecordingReader;

// What the repositioning figures of a report are measured against: the care plan's intervals and
// hold times, and the posture mode of a session that recorded no change of mode (a recorded change
// tells the mode before it, since there are only two).
// A plan recorded with the session takes precedence over these.
struct ShiftReportCare
{
    RepositionSettings settings;
    PatientPostureMode startPosture = PatientPostureMode::supine;
};

// The report's header block: empty labels leave a line to write on.
struct ShiftReportHeader
{
    QString bedLabel;
    QString patientLabel;
    // Who printed it (the computer's user account when empty) and when (now when unset).
    QString printedBy;
    std::optional<Timestamp> printedAt;
};

// The time ticks of a report chart from `start` to `end`: whole steps of the local clock (1, 2, 5,
// 10, 15 or 30 minutes, or 1, 2, 3, 4, 6 or 12 hours), the finest giving at most `maxTicks`.
QList<Timestamp> chartTimeTicks(Timestamp start, Timestamp end, int maxTicks);

// The label under a chart's time tick: the local clock time, and the clock's offset from UTC
// ("UTC+01:00") on the first tick and on each tick where the offset has changed, when the offset
// changes between `start` and `end` (summer time), so that a second 02:00 reads in its true
// order; no offset otherwise.
struct ChartTimeLabel
{
    QString time;
    QString offset;
    bool operator==(const ChartTimeLabel &) const = default;
};
QList<ChartTimeLabel> chartTimeLabels(Timestamp start, Timestamp end,
                                      const QList<Timestamp> &ticks);

// A4, or Letter where it is the usual paper (the US and the countries that follow it).
QPageSize::PageSizeId reportPageSize(const QLocale &locale);

// Writes the shift report of `session` (limited to from..to) as a PDF in the language of `l10n`:
// a header (bed, patient, who printed it when, the period), the time with readings and the data
// gaps (left out of every figure), peak pressure and time above the high-pressure threshold, the
// highest temperature per sensor by body site and the temperature alerts, the care plan per
// interval, the turns detected, logged, confirmed and not confirmed with the adherence they give,
// the longest time at pressure per zone, the care log in words, and charts of peak pressure and
// temperatures over time. Times carry their UTC offset when it changes within the period. Needs a
// QGuiApplication (fonts). Returns the failure, none on success.
std::optional<RecordingError> writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from = {},
                         std::optional<Timestamp> to = {}, const ShiftReportCare &care = {},
                         const ShiftReportHeader &header = {});
