/*
 * Carries out the commands that work on recorded sessions: listing them, exporting one as CSV and
 * writing one as a report. runRecordingCommand() checks the request step by step, from the choice
 * of command through the session, the target and the time range, and starts writing only when all
 * of it holds. Results go to one stream and problems to the other, and the exit status tells bad
 * arguments from failed work. parseCommandLineTime() turns the --from and --to texts into instants
 * and refuses a local time that the clock change makes unclear.
 */
#include "app/recording_commands.h"

#include "app/termination_signals.h"
#include "core/localization/app_localizations.h"
#include "core/logging/log_categories.h"
#include "services/recording/csv_export.h"
#include "services/recording/recording_reader.h"
#include "services/recording/session_report_file.h"
#include "services/recording/shift_report.h"
#include "views/recording_error_text.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>
#include <functional>

namespace {

const QString listOption = QStringLiteral("list-sessions");
const QString exportOption = QStringLiteral("export-csv");
const QString reportOption = QStringLiteral("report");
const QString fromOption = QStringLiteral("from");
const QString toOption = QStringLiteral("to");

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitBadArguments = 2;

// Writes an offset as sign, hours and minutes: -12600 seconds is 210 minutes and gives -03:30. The
// sign is taken from the seconds and the rest from the absolute value, so that the minutes do not
// carry a second minus. Seconds beyond a whole minute are dropped.
QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Reads the text as a wall time, then finds the instant it stands for. With a written offset that
// is a subtraction; without one the zone must have exactly one offset that fits. The outcome is
// left as CommandLineTime initializes it when the text is malformed or out of range.
CommandLineTime parseCommandLineTime(const QString &text, const QTimeZone &zone)
{
    // Groups 1 to 3 are the date, 4 and 5 the hour and minute, 6 the seconds, 7 the fraction and 8
    // the offset. The time is optional as a whole, so a date alone means midnight, and it may
    // still carry an offset.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,6}))?)?)?"
        "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    CommandLineTime result;
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return result;
    auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern only counts digits; impossible values such as month 13, 30 February or hour 24
    // are refused here.
    if (!date.isValid() || !time.isValid() || match.captured(4).isEmpty() != match.captured(5).isEmpty())
        return result;
    // Padding on the right makes the digits microseconds: "5" becomes 500000 and "25" becomes
    // 250000, while a missing fraction becomes 0.
    const qint64 fraction = match.captured(7).leftJustified(6, QLatin1Char('0')).toLongLong();
    // The wall time as if it were UTC; the offset then says which instant it is.
    const qint64 wallSeconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    // An offset is what local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 is 10:00
    // UTC.
    auto at = [&](qint64 offsetSeconds) {
        return fromMicroseconds((wallSeconds - offsetSeconds) * 1'000'000 + fraction);
    };
    const QString offset = match.captured(8);
    if (!offset.isEmpty()) {
        qint64 seconds = 0;
        if (offset.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
            // Without the sign and the colon, +05:30 and +0530 both read 0530, and +05 has no
            // minutes left to read.
            QString digits = offset.mid(1);
            digits.remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
            if (hours > 23 || minutes > 59)
                return result;
            // The sign applies to hours and minutes together: -03:30 gives 210 minutes, so -12600
            // seconds.
            seconds = (hours * 60 + minutes) * 60 * (offset.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        result.outcome = CommandLineTime::Outcome::ok;
        result.time = at(seconds);
        return result;
    }
    // Local time: every offset the zone has around that day that maps back to the same wall time.
    QList<int> offsets;
    // The zone can only be asked about an instant, which is not known yet, so it is asked at
    // several points around the wall time. On both sides of a clock change this collects the old
    // and the new offset; duplicates are left out so that one offset is not counted as two
    // answers.
    for (const qint64 probeHours : {-36, -12, 0, 12, 36}) {
        const int candidate = zone.offsetFromUtc(
            QDateTime::fromSecsSinceEpoch(wallSeconds + probeHours * 3600, QTimeZone::utc()));
        if (!offsets.contains(candidate))
            offsets << candidate;
    }
    // A candidate fits if the instant it leads to really has that offset. Take a zone going from
    // +01:00 to +02:00 at 01:00 UTC and the wall time 02:30: +01:00 leads to 01:30 UTC, where
    // +02:00 already holds, and +02:00 leads to 00:30 UTC, where +01:00 still holds. Neither fits,
    // so that time was skipped. When the clocks go back at 01:00 UTC, both fit.
    QList<int> fitting;
    for (const int candidate : std::as_const(offsets)) {
        const QDateTime instant
            = QDateTime::fromSecsSinceEpoch(wallSeconds - candidate, QTimeZone::utc());
        if (zone.offsetFromUtc(instant) == candidate)
            fitting << candidate;
    }
    if (fitting.isEmpty()) {
        result.outcome = CommandLineTime::Outcome::skipped;
        return result;
    }
    if (fitting.size() > 1) {
        // The larger offset is the earlier instant (summer time, before the clocks go back).
        std::sort(fitting.begin(), fitting.end(), std::greater<>());
        result.outcome = CommandLineTime::Outcome::ambiguous;
        result.firstOffset = offsetText(fitting[0]);
        result.secondOffset = offsetText(fitting[1]);
        return result;
    }
    result.outcome = CommandLineTime::Outcome::ok;
    result.time = at(fitting[0]);
    return result;
}

// The last text in an entry names the option's value, and giving one is what makes the parser
// expect a value. --list-sessions has none and is a plain flag.
QList<QCommandLineOption> recordingOptions(const AppLocalizations &l10n)
{
    auto help = [&l10n](const char *key) { return l10n.text(QLatin1String(key)); };
    return {
        {listOption, help("sessions_cli_list")},
        {exportOption, help("sessions_cli_export"), help("sessions_cli_value_number")},
        {reportOption, help("sessions_cli_report"), help("sessions_cli_value_number")},
        {fromOption, help("sessions_cli_from"), help("sessions_cli_value_time")},
        {toOption, help("sessions_cli_to"), help("sessions_cli_value_time")},
    };
}

void addRecordingOptions(QCommandLineParser &parser, const AppLocalizations &l10n)
{
    parser.addOptions(recordingOptions(l10n));
}

// --from and --to only narrow a command, so on their own they do not make one.
bool isRecordingCommand(const QCommandLineParser &parser)
{
    return parser.isSet(listOption) || parser.isSet(exportOption) || parser.isSet(reportOption);
}

bool isReportCommand(const QCommandLineParser &parser)
{
    return parser.isSet(reportOption);
}

// The one positional argument is the target to write to, which a listing does not have.
bool recordingCommandTakesArguments(const QCommandLineParser &parser)
{
    return parser.isSet(exportOption) || parser.isSet(reportOption);
}

// Gives no status when the line holds none of the three commands, so the caller can go on with a
// normal start. In the other cases the command ends here with its status.
std::optional<int> runRecordingCommand(const QCommandLineParser &parser, const QString &dataDir,
                                       const AppLocalizations &l10n, QTextStream &out,
                                       QTextStream &err, const ShiftReportCare &care,
                                       const ShiftReportHeader &header)
{
    const bool list = parser.isSet(listOption);
    const bool exporting = parser.isSet(exportOption);
    const bool reporting = parser.isSet(reportOption);
    if (!list && !exporting && !reporting)
        return std::nullopt;

    // Prints the message and hands the status back, so that a check can report and return in one
    // statement.
    auto fail = [&](const QString &key, const TextParams &params, int code) {
        err << l10n.text(key, params) << Qt::endl;
        return code;
    };
    auto badArguments = [&](const QString &why) {
        return fail(QStringLiteral("recording_cli_bad_arguments"), {{QStringLiteral("error"), why}},
                    exitBadArguments);
    };
    if (int(list) + int(exporting) + int(reporting) > 1)
        return badArguments(QStringLiteral("--list-sessions, --export-csv and --report exclude each other"));

    // The failure in the user's words; SQLite's or the system's own go to the log.
    auto failed = [&](const QString &key, TextParams params, const RecordingError &error) {
        qCWarning(lcRecording, "%s", qPrintable(recordingErrorLogText(error)));
        QString reason = recordingErrorText(error, l10n);
        // "Cannot write X: cannot write X" would say one thing twice: when the reason is that the
        // very file named could not be written, the reason alone is the sentence.
        const bool namesSameFile = std::any_of(params.cbegin(), params.cend(), [&](const auto &p) {
            // The comparison is of the exact text, so a path that the error spells differently
            // keeps the longer message.
            return p.first == QLatin1String("path") && p.second.toString() == error.path;
        });
        if (error.code == RecordingErrorCode::fileNotWritten && namesSameFile) {
            if (!reason.isEmpty())
                reason[0] = reason[0].toUpper();
            err << reason << Qt::endl;
            return exitFailed;
        }
        params.append({QStringLiteral("error"), reason});
        return fail(key, params, exitFailed);
    };
    // Opened before the session number and the target are checked, so an unreadable recording is
    // reported as such, with status 1, even if those arguments are wrong too.
    RecordingReader reader(dataDir);
    if (const std::optional<RecordingError> error = reader.error())
        return failed(QStringLiteral("recording_cli_cannot_read"), {}, *error);

    // One line per session with six tab-separated columns, the last being 1 for a lossy session
    // and 0 otherwise. The command returns here, so --from, --to and extra arguments have no
    // effect on it.
    if (list) {
        for (const SessionInfo &session : reader.sessions()) {
            out << session.id << '\t' << isoLocalTime(session.start) << '\t'
                << isoLocalTime(session.end) << '\t' << session.source << '\t'
                << session.readingCount << '\t' << (session.lossy ? 1 : 0) << '\n';
        }
        out.flush();
        return exitOk;
    }

    const QString option = exporting ? exportOption : reportOption;
    const QString idText = parser.value(option);
    // Text that is not a number, or is too large for 64 bits, clears the flag and the reader is
    // not asked. It gets the same message as a number without a session.
    bool numeric = false;
    const qint64 id = idText.toLongLong(&numeric);
    const std::optional<SessionInfo> session = numeric ? reader.session(id) : std::nullopt;
    if (!session) {
        return fail(QStringLiteral("recording_cli_unknown_session"),
                    {{QStringLiteral("id"), idText}}, exitBadArguments);
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return badArguments(exporting ? QStringLiteral("--export-csv ID OUTDIR")
                                      : QStringLiteral("--report ID FILE.pdf"));
    const QString target = positional.first();

    // A bound that was not given stays empty and is passed on that way.
    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    // Both options go through the same checks; the pointer in each pair says which bound receives
    // the result.
    for (const auto &[name, slot] : {std::pair {fromOption, &from}, std::pair {toOption, &to}}) {
        if (!parser.isSet(name))
            continue;
        const QString value = parser.value(name);
        const CommandLineTime parsed = parseCommandLineTime(value, QTimeZone::systemTimeZone());
        switch (parsed.outcome) {
        case CommandLineTime::Outcome::ok:
            *slot = parsed.time;
            break;
        case CommandLineTime::Outcome::invalid:
            return fail(QStringLiteral("recording_cli_bad_time"), {{QStringLiteral("value"), value}},
                        exitBadArguments);
        // The message offers the typed value with each offset added: 02:30 becomes 02:30+02:00 and
        // 02:30+01:00. parseCommandLineTime() takes either form as one exact instant.
        case CommandLineTime::Outcome::ambiguous:
            return fail(QStringLiteral("recording_cli_ambiguous_time"),
                        {{QStringLiteral("value"), value},
                         {QStringLiteral("first"), value + parsed.firstOffset},
                         {QStringLiteral("second"), value + parsed.secondOffset}},
                        exitBadArguments);
        case CommandLineTime::Outcome::skipped:
            return fail(QStringLiteral("recording_cli_skipped_time"),
                        {{QStringLiteral("value"), value}}, exitBadArguments);
        }
    }
    // Checked only when both bounds are given. Equal bounds are accepted.
    if (from && to && *from > *to)
        return fail(QStringLiteral("recording_cli_bad_range"), {}, exitBadArguments);

    // SIGTERM or SIGINT (logout, shutdown, Ctrl+C): the work stops at its next step, leaves no
    // partial file and replaces none, and the exit status says which signal stopped it.
    const auto keepGoing = [](qint64) { return !TerminationSignals::requested(); };
    // The status is 128 plus the signal number, as shells report it: 130 for SIGINT (2) and 143
    // for SIGTERM (15).
    auto stopped = [&] {
        return fail(QStringLiteral("recording_cli_stopped"),
                    {{QStringLiteral("signal"), TerminationSignals::signalNumber()},
                     {QStringLiteral("path"), target}},
                    128 + TerminationSignals::signalNumber());
    };
    if (exporting) {
        const CsvExportResult result
            = exportSessionCsv(reader, *session, target, from, to, keepGoing);
        // Looked at before the error, so work stopped by a signal is reported as stopped and not
        // as a failed write.
        if (result.cancelled)
            return stopped();
        if (result.error) {
            return failed(QStringLiteral("recording_cli_cannot_write"),
                          {{QStringLiteral("path"), target}}, *result.error);
        }
        out << l10n.text(QStringLiteral("recording_cli_exported"),
                         {{QStringLiteral("readings"), result.readingRows},
                          {QStringLiteral("events"), result.eventRows},
                          {QStringLiteral("path"), target}})
            << Qt::endl;
        return exitOk;
    }

    // Listing and exporting have returned by now, so this is the report. It takes the same bounds
    // and the same stop check as the export, plus the care plan and the header labels.
    const ReportFileResult written = writeShiftReportFile(reader, *session, target, l10n, from,
                                                          to, care, keepGoing, header);
    if (written.cancelled)
        return stopped();
    if (written.error) {
        return failed(QStringLiteral("recording_cli_cannot_write"),
                      {{QStringLiteral("path"), target}}, *written.error);
    }
    out << l10n.text(QStringLiteral("recording_cli_report_written"), {{QStringLiteral("path"), target}})
        << Qt::endl;
    return exitOk;
}
