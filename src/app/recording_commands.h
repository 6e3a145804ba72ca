#pragma once

#include "services/recording/shift_report.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
class QTimeZone;
class QCommandLineParser;
class QTextStream;

// The recording functions of the command line, for scripts and tests, without a window:
//   --list-sessions                          one line per session: id, start, end, source,
//                                            readings, lossy (tab separated)
//   --export-csv ID OUTDIR [--from ISO --to ISO]
//   --report ID FILE.pdf [--from ISO --to ISO]
// all reading the recordings of the data folder the caller resolved (--data-dir or the default).

// A time given to --from or --to: ISO 8601 with up to microseconds, and an offset (Z, +01:00,
// -0500, +01) or none for local time in `zone`. A local time that happens twice (the hour repeated
// when summer time ends) is refused, naming both offsets; one that never happens (skipped when it
// starts) too.
struct CommandLineTime
{
    enum class Outcome { ok, invalid, ambiguous, skipped };
    Outcome outcome = Outcome::invalid;
    Timestamp time {};
    // For an ambiguous time: its two offsets, earlier instant first, as "+02:00".
    QString firstOffset;
    QString secondOffset;
};
CommandLineTime parseCommandLineTime(const QString &text, const QTimeZone &zone);

// The options above, with their help texts in the language of `l10n`.
QList<QCommandLineOption> recordingOptions(const AppLocalizations &l10n);
// Adds the options above to a parser.
void addRecordingOptions(QCommandLineParser &parser, const AppLocalizations &l10n);
// Whether the parsed line asks for one of the functions above (none of them needs a window), and
// for the report (which draws text, so needs a QGuiApplication).
bool isRecordingCommand(const QCommandLineParser &parser);
bool isReportCommand(const QCommandLineParser &parser);
// Whether the parsed line's plain arguments belong to a recording function (the output folder of
// --export-csv, the file of --report).
bool recordingCommandTakesArguments(const QCommandLineParser &parser);

// When the parsed command line asks for a recording function, runs it and returns the exit code
// (0 done, 2 bad arguments or an unknown session, 1 a read or write failure, 128 + the signal
// when SIGTERM or SIGINT stopped it, with nothing written or replaced); otherwise nothing,
// and the application starts as usual. The report needs a QGuiApplication (fonts); its
// repositioning figures are measured against `care` (the stored care plan).
std::optional<int> runRecordingCommand(const QCommandLineParser &parser, const QString &dataDir,
                                       const AppLocalizations &l10n, QTextStream &out,
                                       QTextStream &err, const ShiftReportCare &care = {},
                                       const ShiftReportHeader &header = {});
