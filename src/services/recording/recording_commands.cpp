/*
 * Defines the command line options for recordings and runs the one that was chosen: listing
 * sessions, exporting one as CSV or writing its report. runRecordingCommand expects a parser that
 * already knows the options from addRecordingOptions and has parsed the arguments. It opens the
 * recordings through a RecordingReader, checks the session, the target and the time range in that
 * order, and only then hands over to the export or report code. Results go to one stream and
 * localized errors to the other, and the return value is the exit code.
 */
#include "services/recording/recording_commands.h"

#include "core/localization/app_localizations.h"
#include "services/recording/csv_export.h"
#include "services/recording/recording_reader.h"
#include "services/recording/shift_report.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

namespace {

const QString listOption = QStringLiteral("list-sessions");
const QString exportOption = QStringLiteral("export-csv");
const QString reportOption = QStringLiteral("report");
const QString fromOption = QStringLiteral("from");
const QString toOption = QStringLiteral("to");

// 1 means that reading the recordings or writing the output failed; 2 means that the arguments
// were wrong, which includes an id with no session behind it.
constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitBadArguments = 2;

// An ISO 8601 date and time; without an offset it is local time.
std::optional<Timestamp> parseTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Qt counts milliseconds and Timestamp is built from microseconds, so 1500 ms becomes 1500000.
    return fromMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

} // namespace

QList<QCommandLineOption> recordingOptions(const AppLocalizations &l10n)
{
    auto help = [&l10n](const char *key) { return l10n.text(QLatin1String(key)); };
    // An entry with a third text takes a value, which that text names in the help. The list option
    // has none and is a plain switch.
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

bool recordingCommandTakesArguments(const QCommandLineParser &parser)
{
    // Listing needs no positional argument; the other two each need a target path.
    return parser.isSet(exportOption) || parser.isSet(reportOption);
}

std::optional<int> runRecordingCommand(const QCommandLineParser &parser, const QString &dataDir,
                                       const AppLocalizations &l10n, QTextStream &out,
                                       QTextStream &err, const ShiftReportCare &care)
{
    const bool list = parser.isSet(listOption);
    const bool exporting = parser.isSet(exportOption);
    const bool reporting = parser.isSet(reportOption);
    // No value means that none of the three commands was given, which differs from exit code 0
    // after a command that ran.
    if (!list && !exporting && !reporting)
        return std::nullopt;

    // Prints the localized message and passes the code through, so that each failing check can
    // report and return in one statement.
    auto fail = [&](const QString &key, const TextParams &params, int code) {
        err << l10n.text(key, params) << Qt::endl;
        return code;
    };
    auto badArguments = [&](const QString &why) {
        return fail(QStringLiteral("recording_cli_bad_arguments"), {{QStringLiteral("error"), why}},
                    exitBadArguments);
    };
    // Checked before the recordings are opened, so a contradictory command line fails the same way
    // whether or not they can be read.
    if (int(list) + int(exporting) + int(reporting) > 1)
        return badArguments(QStringLiteral("--list-sessions, --export-csv and --report exclude each other"));

    RecordingReader reader(dataDir);
    if (!reader.isUsable()) {
        return fail(QStringLiteral("recording_cli_cannot_read"),
                    {{QStringLiteral("error"), reader.errorText()}}, exitFailed);
    }

    if (list) {
        // One line per session with tabs between the fields: id, start, end, source, reading
        // count, and 1 or 0 for lossy. No header line is written, and no sessions means no output
        // but still exit code 0.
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
    bool numeric = false;
    const qint64 id = idText.toLongLong(&numeric);
    // toLongLong returns 0 for text that is not a number, so the flag has to decide; otherwise
    // "abc" would look up session 0. Bad text and an unknown id end in the same message.
    const std::optional<SessionInfo> session = numeric ? reader.session(id) : std::nullopt;
    if (!session) {
        return fail(QStringLiteral("recording_cli_unknown_session"),
                    {{QStringLiteral("id"), idText}}, exitBadArguments);
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one path is accepted, so a missing target and a stray extra argument both print the
    // expected form.
    if (positional.size() != 1)
        return badArguments(exporting ? QStringLiteral("--export-csv ID OUTDIR")
                                      : QStringLiteral("--report ID FILE.pdf"));
    const QString target = positional.first();

    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    // Each option name is paired with a pointer to the variable it fills, so both limits share the
    // same parsing and error path. A limit that was not given stays empty and is passed on that
    // way.
    for (const auto &[name, slot] : {std::pair {fromOption, &from}, std::pair {toOption, &to}}) {
        if (!parser.isSet(name))
            continue;
        *slot = parseTime(parser.value(name));
        if (!*slot) {
            return fail(QStringLiteral("recording_cli_bad_time"),
                        {{QStringLiteral("value"), parser.value(name)}}, exitBadArguments);
        }
    }
    // Equal limits are accepted. The order is checked only when both are present.
    if (from && to && *from > *to)
        return fail(QStringLiteral("recording_cli_bad_range"), {}, exitBadArguments);

    if (exporting) {
        const CsvExportResult result = exportSessionCsv(reader, *session, target, from, to);
        // The result carries its failure as text, and an empty text means success. The row counts
        // are printed only after this check.
        if (!result.error.isEmpty()) {
            return fail(QStringLiteral("recording_cli_cannot_write"),
                        {{QStringLiteral("path"), target}, {QStringLiteral("error"), result.error}},
                        exitFailed);
        }
        out << l10n.text(QStringLiteral("recording_cli_exported"),
                         {{QStringLiteral("readings"), result.readingRows},
                          {QStringLiteral("events"), result.eventRows},
                          {QStringLiteral("path"), target}})
            << Qt::endl;
        return exitOk;
    }

    const QString error = writeShiftReport(reader, *session, target, l10n, from, to, care);
    if (!error.isEmpty()) {
        return fail(QStringLiteral("recording_cli_cannot_write"),
                    {{QStringLiteral("path"), target}, {QStringLiteral("error"), error}}, exitFailed);
    }
    out << l10n.text(QStringLiteral("recording_cli_report_written"), {{QStringLiteral("path"), target}})
        << Qt::endl;
    return exitOk;
}
