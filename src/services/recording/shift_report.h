#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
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

// A4, or Letter where it is the usual paper (the US and the countries that follow it).
QPageSize::PageSizeId reportPageSize(const QLocale &locale);

// Writes the shift report of `session` (limited to from..to) as a PDF in the language of `l10n`:
// a header (bed, patient, who printed it when, the period), the time with readings and the data
// gaps (left out of every figure), peak pressure and time above the high-pressure threshold, the
// highest temperature per sensor by body site and the temperature alerts, the care plan per
// interval, the turns detected, logged, confirmed and not confirmed with the adherence they give,
// the longest time at pressure per zone, the care log in words, and charts of peak pressure and
// temperatures over time. Times carry their UTC offset when it changes within the period. Needs a
// QGuiApplication (fonts). Returns an error text, empty on success.
QString writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from = {},
                         std::optional<Timestamp> to = {}, const ShiftReportCare &care = {},
                         const ShiftReportHeader &header = {});
