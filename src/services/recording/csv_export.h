#pragma once

#include "services/recording/recording_error.h"
#include "services/recording/recording_types.h"

#include <QString>

#include <functional>
#include <optional>

class RecordingReader;

// CSV files of one session (RFC 4180: comma separated, CRLF line ends, fields quoted when they hold
// a comma, a quote or a line break; UTF-8 without a byte-order mark; a header row). Times are ISO
// 8601 local times with their offset and microseconds, e.g. 2026-03-01T22:00:00.120000+01:00.
//
// readings.csv: time, r0c0..r7c7 (row by row), ntc1..ntc6 (degrees Celsius), valid1..valid6 and
// simulated (1 or 0). events.csv: time, kind, details.
//
// Both files are written under temporary names in `outDir` and renamed into place together: a
// failure or a cancel leaves the folder as it was (an old pair stays an old pair).
//
// Fields that a spreadsheet would run as a formula (they begin with =, +, -, @, a tab or a carriage
// return and are not a plain number) are written quoted with a leading single quote.
struct CsvExportResult
{
    std::optional<RecordingError> error; // none on success and on a cancel
    bool cancelled = false;        // stopped by `keepGoing`; no file was written or replaced
    qint64 readingRows = 0;
    qint64 eventRows = 0;
};

// Called now and then with the reading rows written so far, and again with all of them once the
// readings are written; returning false cancels the export.
using CsvExportProgress = std::function<bool(qint64 readingRows)>;

CsvExportResult exportSessionCsv(RecordingReader &reader, const SessionInfo &session,
                                 const QString &outDir, std::optional<Timestamp> from = {},
                                 std::optional<Timestamp> to = {},
                                 const CsvExportProgress &keepGoing = {});

// A field as RFC 4180 writes it.
QByteArray csvField(const QString &text);
// An ISO 8601 local time with offset and microseconds.
QString isoLocalTime(Timestamp time);
