// The command-line functions over a small recorded fixture: listing, CSV export (read back with an
// RFC 4180 reader) and the PDF report (read back with pdftotext).

#include "app/command_line.h"
#include "app/termination_signals.h"
#include "core/localization/app_localizations.h"
#include "services/recording/csv_export.h"
#include "services/recording/recorder.h"
#include "app/recording_commands.h"
#include "services/recording/recording_reader.h"

#include "services/recording/recording_fixtures.h"
#include "viewmodels/controller_test_support.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimeZone>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// RFC 4180: records end with CRLF, fields may be quoted, a quote inside is doubled, and quoted
// fields may hold commas and line breaks. Returns nothing on malformed input.
std::optional<QList<QStringList>> parseCsv(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    // quoted is true between the quotes; wasQuoted stays true after the closing quote until the
    // field ends, so that text behind it can be refused.
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Must be tested before the closing quote: in "a""b" the middle pair gives one quote
            // character and the field goes on, with the result a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote can only open a field, so ab"c is malformed.
            if (!field.isEmpty() || wasQuoted)
                return std::nullopt;
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The line end closes both the last field and the record; the extra step of i passes
            // over the line feed.
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else if (c == '\r' || c == '\n') {
            return std::nullopt; // a bare line break outside quotes
        } else {
            // Text after a closing quote, as in "a"b, is malformed.
            if (wasQuoted)
                return std::nullopt;
            field += c;
        }
    }
    // An unclosed quote or leftover text means a cut-off file: a,b without CRLF leaves b in field
    // and a in record. Empty input gives an empty list, not nullopt.
    if (quoted || !field.isEmpty() || !record.isEmpty())
        return std::nullopt; // the last record must end with CRLF
    return records;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so callers have to
    // check the contents.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "2026-03-01T22:00:00.120000+01:00" back to microseconds since the epoch.
qint64 parseIsoMicroseconds(const QString &text)
{
    // QDateTime keeps only milliseconds, so the fraction is cut out and added as a whole number.
    // In the example above, mid(dot + 1, 6) is 120000 and the offset +01:00 starts at dot + 7. The
    // text must have exactly six decimals.
    const qsizetype dot = text.indexOf('.');
    const QString offset = text.mid(dot + 7);
    const QDateTime seconds = QDateTime::fromString(text.left(dot) + offset, Qt::ISODate);
    return seconds.toSecsSinceEpoch() * 1'000'000 + text.mid(dot + 1, 6).toLongLong();
}

// The files of a folder, hidden ones included, with their contents (a directory as "<dir>").
QMap<QString, QByteArray> folderContents(const QString &path)
{
    // The map sorts by name, so two snapshots compare equal whatever order the file system lists.
    // Subfolders are not entered, and hidden entries count so that a leftover temporary file shows
    // up.
    QMap<QString, QByteArray> contents;
    const QDir dir(path);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        contents.insert(entry.fileName(), entry.isDir() ? QByteArray("<dir>")
                                                        : readFile(entry.filePath()));
    return contents;
}

// What one command gave back. code is empty when the line held no recording command, and also when
// the parser refused it; err then has the parser's text.
struct Outcome
{
    std::optional<int> code;
    QString out;
    QString err;
};

} // namespace

// initTestCase() records two sessions into m_dir once, and most of the other slots read them back
// through run() or a RecordingReader, comparing with the copies in m_readings and m_events.
// Exports go to a temporary folder of their own. A slot that recorded more into m_dir would upset
// the session list and counts checked here, which is why the formula test uses a separate data
// folder.
class RecordingExportTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void listsSessions();
    void csvReadsBack_data();
    void csvReadsBack();
    void reportCarriesTheFigures();
    void csvFieldNeutralisesFormulas_data();
    void csvFieldNeutralisesFormulas();
    void exportedNotesNeverRunAsFormulas();
    void commandLineTimes_data();
    void commandLineTimes();
    void helpIsInTheUsersLanguage_data();
    void helpIsInTheUsersLanguage();
    void exportReplacesBothFilesOrNeither_data();
    void exportReplacesBothFilesOrNeither();
    void commandStopsOnTerminationSignal_data();
    void commandStopsOnTerminationSignal();

private:
    Outcome run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QList<MatReading> m_readings;      // of session 1
    QList<RecordedEvent> m_events;     // of session 1
    const QString m_source = QStringLiteral("ws://127.0.0.1:8181");
};

void RecordingExportTest::initTestCase()
{
    // The clock moves only when told to, so each timestamp and duration below can be worked out
    // exactly.
    ManualClock clock;
    RecordingSettings settings;
    settings.dataDir = m_dir.path();
    Recorder recorder(settings, clock);
    for (int n = 0; n < 120; ++n) {
        // The odd 123 microseconds show whether a time was rounded to milliseconds on its way
        // through the recording and the export.
        clock.advance(std::chrono::microseconds(200'123));
        // Added to the normal step, so readings 99 and 100 are 30.200123 s apart; the report shows
        // 0:00:30.
        if (n == 100)
            clock.advance(30s); // a data gap
        QList<int> cells(64, 100);
        // Index 27 is row 3, column 3 (3 * 8 + 3). Outside the peak the value rises with n, so a
        // reading exported in the wrong place is noticed.
        cells[27] = n >= 60 && n < 65 ? 3900 : 1000 + n; // the peak: 3900 from reading 60 to 64
        // The third sensor climbs from 36.0 to 37.19. The divisor must be 100.0: with whole
        // numbers n / 100 would stay 0 up to reading 99.
        QList<double> temperatures {33.5, 34.0, 36.0 + n / 100.0, 35.26, 32.0, 24.5};
        // The fifth sensor is marked invalid although it has a value, 32.0, so the flag and the
        // number can be checked apart.
        m_readings << MatReading(cells, temperatures, {true, true, true, true, false, true},
                                 clock.wallNow(), false);
        recorder.record(m_readings.last(), m_source);
        // The clock has not moved since the reading, so both events carry exactly the time of
        // reading 10 or 50. The range in csvReadsBack() depends on this.
        if (n == 10 || n == 50) {
            // The note holds a comma, quotes, a line break and accented letters, which the CSV has
            // to quote, double or encode.
            const QString details = n == 10 ? QStringLiteral("turned to the left, \"gently\"\nskin: ok ñ é")
                                            : QStringLiteral("timeout");
            const QString kind = n == 10 ? QStringLiteral("note") : QStringLiteral("connection_lost");
            recorder.recordEvent(kind, details);
            m_events << RecordedEvent {clock.wallNow(), kind, details};
        }
    }
    clock.advance(1s);
    // Another source starts a new session, which listsSessions() expects as the second line, with
    // one reading.
    recorder.record(sampleReading(1, clock.wallNow(), true), simulationSource());
    recorder.close();
}

// Each call has its own parser, so options of an earlier call cannot leak in. Texts are fixed to
// English to make the expected messages independent of the system language.
Outcome RecordingExportTest::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    addRecordingOptions(parser, AppLocalizations(QLocale(QLocale::English)));
    if (!parser.parse(QStringList {"varnelo"} + arguments))
        return {std::nullopt, {}, parser.errorText()};
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const std::optional<int> code = runRecordingCommand(
        parser, m_dir.path(), AppLocalizations(QLocale(QLocale::English)), outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

void RecordingExportTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code"); // -1: not a recording command
    QTest::addColumn<QString>("message");
    const QString out = QDir(m_dir.path()).filePath("out");
    // The expected message is empty, and contains() accepts that for whatever err holds; the row
    // checks the missing code and the empty output.
    QTest::newRow("no recording option") << QStringList {} << -1 << "";
    // In this table, 2 means the arguments were refused and 1 that writing failed.
    QTest::newRow("unknown id") << QStringList {"--export-csv", "99", out} << 2
                                << "There is no recorded session with id 99.";
    QTest::newRow("id not a number") << QStringList {"--report", "one", out + ".pdf"} << 2
                                     << "There is no recorded session with id one.";
    QTest::newRow("missing folder") << QStringList {"--export-csv", "1"} << 2
                                    << "Invalid arguments: --export-csv ID OUTDIR";
    QTest::newRow("bad time") << QStringList {"--export-csv", "1", out, "--from", "yesterday"} << 2
                              << "Not a date and time: yesterday.";
    QTest::newRow("range backwards")
        << QStringList {"--export-csv", "1", out, "--from", "2030-01-02T00:00:00Z", "--to",
                        "2030-01-01T00:00:00Z"}
        << 2 << "The start of the range must not be after its end.";
    QTest::newRow("two functions at once") << QStringList {"--list-sessions", "--report", "1", out}
                                           << 2 << "Invalid arguments:";
    // A report that cannot be written names its file once, not twice.
    const QString blocked = QDir(m_dir.path()).filePath("a-file/report.pdf");
    // Opening creates a plain file where the report's folder would have to be, so the report
    // cannot be written. Done here, after initTestCase(), while m_dir is already in use.
    QFile file(QDir(m_dir.path()).filePath("a-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The line break straight after the path is part of the expected text: it fails if a reason
    // with the file name follows.
    QTest::newRow("report not written") << QStringList {"--report", "1", blocked} << 1
                                        << QString("Cannot write " + blocked + "\n");
}

void RecordingExportTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Outcome outcome = run(arguments);
    // An empty code becomes -1, the table's mark for no recording command.
    QCOMPARE(outcome.code.value_or(-1), code);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    // Errors belong to err alone, so someone who redirects the output does not get a message in
    // place of data.
    if (code != 0)
        QVERIFY(outcome.out.isEmpty());
}

void RecordingExportTest::listsSessions()
{
    const Outcome outcome = run({"--list-sessions"});
    QCOMPARE(outcome.code, 0);
    // One line for each session and tabs between its six fields, so a source address with colons
    // needs no quoting.
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList first = lines[0].split('\t');
    QCOMPARE(first.size(), 6);
    QCOMPARE(first[0], "1");
    // Start and end are the times of the first and last reading, to the microsecond; the later
    // start of session 2 does not stretch session 1.
    QCOMPARE(parseIsoMicroseconds(first[1]), toMicroseconds(m_readings.first().timestamp()));
    QCOMPARE(parseIsoMicroseconds(first[2]), toMicroseconds(m_readings.last().timestamp()));
    QCOMPARE(first.mid(3), (QStringList {m_source, "120", "0"}));
    QCOMPARE(lines[1].split('\t').mid(3), (QStringList {"simulation", "1", "0"}));
}

void RecordingExportTest::csvReadsBack_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("ranged");
    QTest::newRow("whole session") << 0 << 119 << false;
    // Both ends are included, so this is 40 readings. The note at reading 10 falls inside and the
    // event at reading 50 just outside.
    QTest::newRow("range") << 10 << 49 << true;
}

void RecordingExportTest::csvReadsBack()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, ranged);
    QTemporaryDir out;
    QStringList arguments {"--export-csv", "1", out.path()};
    if (ranged) {
        // Both ends as ISO 8601, one in UTC and one with the local offset; each is a millisecond
        // away from its reading, well inside the 200 ms between readings.
        const qint64 fromMs = toMicroseconds(m_readings[first].timestamp()) / 1000;
        // Dividing by 1000 cuts the microseconds off. That moves the start just before its
        // reading, but it would also move the end before reading 49 and lose it, hence the added
        // millisecond.
        const qint64 toMs = toMicroseconds(m_readings[last].timestamp()) / 1000 + 1;
        // The end is given with a QTimeZone because Qt writes the offset into ISO text for a time
        // with a zone, but not for a plain local time.
        arguments << "--from"
                  << QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC).toString(Qt::ISODateWithMs)
                  << "--to"
                  << QDateTime::fromMSecsSinceEpoch(toMs, QTimeZone::systemTimeZone())
                         .toString(Qt::ISODateWithMs);
    }
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.code, 0);
    QVERIFY(outcome.out.contains(QStringLiteral("Exported %1 readings").arg(last - first + 1)));

    const auto readings = parseCsv(readFile(QDir(out.path()).filePath("readings.csv")));
    QVERIFY(readings);
    // One more than the readings, for the header: 49 - 10 + 2 = 41 for the range.
    QCOMPARE(readings->size(), last - first + 2);
    const QStringList header = readings->first();
    // 78 columns: the time, 64 cells, six temperatures, six validity flags and the simulated mark.
    QCOMPARE(header.size(), 1 + 64 + 6 + 6 + 1);
    QCOMPARE(header.mid(0, 3), (QStringList {"time", "r0c0", "r0c1"}));
    // Cells run row by row after the time column, so cell i is in column 1 + i and cell 8 opens
    // the second row.
    QCOMPARE(header[1 + 8], "r1c0");
    // Column 64 is the last cell; the temperatures start at 65 and the flags at 71, the offsets
    // used in the loop below.
    QCOMPARE(header.mid(64, 8), (QStringList {"r7c7", "ntc1", "ntc2", "ntc3", "ntc4", "ntc5", "ntc6", "valid1"}));
    QCOMPARE(header.last(), "simulated");
    for (int n = first; n <= last; ++n) {
        // Record 0 is the header, so reading n is in record n - first + 1; in the range, reading
        // 10 is record 1.
        const QStringList &row = readings->at(n - first + 1);
        const MatReading &reading = m_readings[n];
        QCOMPARE(row.size(), header.size());
        QCOMPARE(parseIsoMicroseconds(row[0]), toMicroseconds(reading.timestamp()));
        for (int i = 0; i < 64; ++i)
            QCOMPARE(row[1 + i].toInt(), reading.pressures()[i]);
        for (int i = 0; i < 6; ++i) {
            // QCOMPARE allows a tiny relative difference between doubles. The invalid fifth sensor
            // keeps its 32.0 here and is told apart only by the 0 in its flag column.
            QCOMPARE(row[65 + i].toDouble(), reading.temperatures()[i]);
            QCOMPARE(row[71 + i], reading.ntcValid()[i] ? "1" : "0");
        }
        QCOMPARE(row[77], "0");
    }

    const auto events = parseCsv(readFile(QDir(out.path()).filePath("events.csv")));
    QVERIFY(events);
    QCOMPARE(events->first(), (QStringList {"time", "kind", "details"}));
    QList<RecordedEvent> expected;
    for (const RecordedEvent &event : m_events) {
        // The bounds count as inside. With a strict comparison the note at exactly the time of
        // reading 10 would be missing from the expected list.
        if (event.time >= m_readings[first].timestamp() && event.time <= m_readings[last].timestamp())
            expected << event;
    }
    QCOMPARE(events->size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i) {
        const QStringList &row = events->at(i + 1);
        QCOMPARE(parseIsoMicroseconds(row[0]), toMicroseconds(expected[i].time));
        QCOMPARE(row[1], expected[i].kind);
        // The note comes back with its quotes, line break and accents intact.
        QCOMPARE(row[2], expected[i].details);
    }
}

void RecordingExportTest::reportCarriesTheFigures()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // The PDF can only be read back with these two programs, so the test is skipped, not failed,
    // where one is absent.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir out;
    const QString pdf = QDir(out.path()).filePath("shift.pdf");
    const Outcome outcome = run({"--report", "1", pdf});
    QCOMPARE(outcome.code, 0);

    QProcess text;
    // -layout keeps text that stands side by side on one line, as in the phrases looked for below;
    // the final dash sends the text to standard output.
    text.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    // Reading 60 is the first of the five at 3900, so the report must name the start of the peak,
    // in local time.
    const QString peakTime = QDateTime::fromMSecsSinceEpoch(
                                 toMicroseconds(m_readings[60].timestamp()) / 1000, Qt::LocalTime)
                                 .toString("yyyy-MM-dd HH:mm:ss");
    // The fourth sensor's constant 35.26 shows as 35.3, and the fifth, never valid, has no figure
    // at all.
    for (const QString &expected :
         {QStringLiteral("Shift report"), QStringLiteral("Session 1 · ") + m_source,
          QStringLiteral("120"), QStringLiteral("3900 at ") + peakTime,
          // The highest NTC3 value: 36.0 + 119 / 100, shown with one decimal.
          QStringLiteral("37.2 °C"), QStringLiteral("35.3 °C"),
          QStringLiteral("No valid reading"), QStringLiteral("turned to the left"),
          QStringLiteral("Connection to the mat lost"),
          // Under a minute of data: no interval came due, and no figure is made up.
          QStringLiteral("Cannot be measured")}) {
        QVERIFY2(content.contains(expected), qPrintable(expected + "\n---\n" + content));
    }
    // The normal steps of about 0.2 s must not count as gaps; only the pause before reading 100
    // does.
    QVERIFY2(content.contains("1 gap, 0:00:30"), qPrintable(content));
    // Five peak readings, each held until the next: one second above 3500.
    QVERIFY2(content.contains("Time above 3500") && content.contains("0:00:01"), qPrintable(content));

    QProcess render;
    // Draws page 1 as a small picture, to prove that the page can be rendered and not just
    // searched for text. The program adds the page number to the name, hence the wildcard.
    render.start(pdftoppm, {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, QDir(out.path()).filePath("page")});
    QVERIFY(render.waitForFinished(30000));
    QCOMPARE(render.exitCode(), 0);
    QVERIFY(!QDir(out.path()).entryList({"page*.png"}).isEmpty());
}

// A text that starts with =, @, +, -, a tab or a carriage return gets an apostrophe in front and
// is put in quotes, unless the whole text is a number.
void RecordingExportTest::csvFieldNeutralisesFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    // The apostrophe goes inside the outer quotes, and the quotes of the text are doubled as for
    // other fields.
    QTest::newRow("hyperlink") << "=HYPERLINK(\"http://127.0.0.1/x\",\"see\")"
                               << QByteArray("\"'=HYPERLINK(\"\"http://127.0.0.1/x\"\",\"\"see\"\")\"");
    QTest::newRow("at sign") << "@SUM(A1:A9)" << QByteArray("\"'@SUM(A1:A9)\"");
    QTest::newRow("plus") << "+1+1" << QByteArray("\"'+1+1\"");
    // Starts like -12.5 below, but the whole text is not a number, so it is guarded.
    QTest::newRow("minus") << "-2+3" << QByteArray("\"'-2+3\"");
    QTest::newRow("tab") << "\t=1" << QByteArray("\"'\t=1\"");
    QTest::newRow("carriage return") << "\r=1" << QByteArray("\"'\r=1\"");
    // A sign without digits is not a number.
    QTest::newRow("a lone minus") << "-" << QByteArray("\"'-\"");
    QTest::newRow("minus then words, a comma") << "-left, then right"
                                               << QByteArray("\"'-left, then right\"");
    // Numbers stay numbers.
    QTest::newRow("negative number") << "-12.5" << QByteArray("-12.5");
    QTest::newRow("signed integer") << "+3" << QByteArray("+3");
    QTest::newRow("exponent") << "-1.5e-3" << QByteArray("-1.5e-3");
    // Only the first character matters; ordinary text is untouched.
    QTest::newRow("equals inside") << "zone=sacrum" << QByteArray("zone=sacrum");
    QTest::newRow("plain") << "turned left" << QByteArray("turned left");
    QTest::newRow("empty") << "" << QByteArray("");
}

void RecordingExportTest::csvFieldNeutralisesFormulas()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(csvField(text), field);
}

// A carer's note that looks like a formula reaches events.csv as text; a negative temperature in
// readings.csv stays a number.
void RecordingExportTest::exportedNotesNeverRunAsFormulas()
{
    // A data folder of its own keeps this session out of the shared fixture.
    QTemporaryDir data;
    QTemporaryDir out;
    ManualClock clock;
    RecordingSettings settings;
    settings.dataDir = data.path();
    const QString note = QStringLiteral("=HYPERLINK(\"http://127.0.0.1/x\",\"open\")");
    {
        Recorder recorder(settings, clock);
        clock.advance(200ms);
        recorder.record(MatReading(QList<int>(64, 100), {-5.25, 34.0, 36.0, 35.0, 32.0, 24.5},
                                   QList<bool>(6, true), clock.wallNow(), false),
                        m_source);
        QVERIFY(recorder.recordNote(note));
        // The recording is closed, and the recorder gone with its block, before the reader opens
        // the same folder.
        recorder.close();
    }
    RecordingReader reader(data.path());
    // Neither new nor new/export exists, so the export has to make both levels, and both are
    // checked below.
    const CsvExportResult result = exportSessionCsv(reader, reader.sessions().first(),
                                                    QDir(out.path()).filePath("new/export"));
    QVERIFY2(!result.error, qPrintable(result.error ? recordingErrorLogText(*result.error) : QString()));
    // A folder the export creates is readable by its owner alone.
    QCOMPARE(QFileInfo(QDir(out.path()).filePath("new")).permissions().toInt() & 0x0077, 0);
    QCOMPARE(QFileInfo(QDir(out.path()).filePath("new/export")).permissions().toInt() & 0x0077, 0);
    const auto events = parseCsv(readFile(QDir(out.path()).filePath("new/export/events.csv")));
    QVERIFY(events);
    // Record 1 is the first one after the header and field 2 the details. The apostrophe is part
    // of the stored text.
    QCOMPARE(events->at(1).at(2), "'" + note);
    const auto readings = parseCsv(readFile(QDir(out.path()).filePath("new/export/readings.csv")));
    QVERIFY(readings);
    // Column 65 is the first temperature. The raw text is compared because a number conversion
    // would not tell how the field was written.
    QCOMPARE(readings->at(1).at(65), "-5.25");
}

void RecordingExportTest::commandLineTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandLineTime::Outcome>("outcome");
    QTest::addColumn<QString>("utc"); // the instant, or the two offsets of an ambiguous time
    using O = CommandLineTime::Outcome;
    // The offset is taken off: 22:00 at +01:00 is 21:00 in UTC, with all six decimals kept.
    QTest::newRow("microseconds and offset")
        << "2026-03-01T22:00:00.123456+01:00" << O::ok << "2026-03-01T21:00:00.123456Z";
    QTest::newRow("Z") << "2026-03-01T22:00:00Z" << O::ok << "2026-03-01T22:00:00.000000Z";
    // One decimal counts as tenths, so .5 is 500000 microseconds. An offset of -0500 adds five
    // hours, which runs into the next day.
    QTest::newRow("offset without colon, tenths")
        << "2026-03-01T22:00:00.5-0500" << O::ok << "2026-03-02T03:00:00.500000Z";
    // Without an offset the time is read in the given zone: Madrid is one hour ahead of UTC in
    // winter and two in summer, so 08:00 becomes 07:00 here and 12:00 becomes 10:00 in the next
    // row.
    QTest::newRow("local winter") << "2026-01-10T08:00:00" << O::ok << "2026-01-10T07:00:00.000000Z";
    QTest::newRow("local summer, milliseconds")
        << "2026-07-01T12:00:00.250" << O::ok << "2026-07-01T10:00:00.250000Z";
    // Midnight in summer at +02:00 is 22:00 UTC on the day before.
    QTest::newRow("a date alone is its midnight") << "2026-07-01" << O::ok << "2026-06-30T22:00:00.000000Z";
    // The clock goes back from 03:00 to 02:00 that night, so 02:40 comes twice, first at +02:00
    // and then at +01:00. Neither is picked; both offsets are returned in that order.
    QTest::newRow("the repeated hour") << "2026-10-25T02:40:00" << O::ambiguous << "+02:00 +01:00";
    QTest::newRow("the repeated hour with its offset")
        << "2026-10-25T02:40:00+01:00" << O::ok << "2026-10-25T01:40:00.000000Z";
    // The clock jumps from 02:00 to 03:00 that night, so 02:30 never happens and there is no
    // instant to return.
    QTest::newRow("the skipped hour") << "2026-03-29T02:30:00" << O::skipped << "";
    QTest::newRow("words") << "yesterday" << O::invalid << "";
    QTest::newRow("no such day") << "2026-02-30T00:00:00Z" << O::invalid << "";
    // A seventh decimal is refused, not rounded away.
    QTest::newRow("seven decimals") << "2026-03-01T22:00:00.1234567Z" << O::invalid << "";
    QTest::newRow("offset out of range") << "2026-03-01T22:00:00+25:00" << O::invalid << "";
}

void RecordingExportTest::commandLineTimes()
{
    QFETCH(QString, text);
    QFETCH(CommandLineTime::Outcome, outcome);
    QFETCH(QString, utc);
    // A fixed zone, so the winter, summer and clock-change rows do not depend on where the test
    // runs. The check below fails clearly if the system has no data for it.
    const QTimeZone madrid("Europe/Madrid");
    QVERIFY(madrid.isValid());
    const CommandLineTime parsed = parseCommandLineTime(text, madrid);
    QCOMPARE(parsed.outcome, outcome);
    if (outcome == CommandLineTime::Outcome::ambiguous)
        QCOMPARE(parsed.firstOffset + ' ' + parsed.secondOffset, utc);
    // Only a good time has an instant to compare; the other outcomes end here.
    if (outcome != CommandLineTime::Outcome::ok)
        return;
    const qint64 us = toMicroseconds(parsed.time);
    // QDateTime would drop the last three decimals, so whole seconds and microseconds are printed
    // apart. The remainder is padded to six digits: 0 becomes .000000.
    const QString actual
        = QDateTime::fromMSecsSinceEpoch(us / 1'000'000 * 1000, QTimeZone::utc())
              .toString("yyyy-MM-ddTHH:mm:ss")
          + QStringLiteral(".%1Z").arg(us % 1'000'000, 6, 10, QLatin1Char('0'));
    QCOMPARE(actual, utc);
}

void RecordingExportTest::helpIsInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("listHelp");
    QTest::newRow("es") << "es" << "Muestra las sesiones grabadas.";
    QTest::newRow("en") << "en" << "List the recorded sessions.";
    QTest::newRow("fr") << "fr" << "Affiche les sessions enregistrées.";
}

void RecordingExportTest::helpIsInTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, listHelp);
    CommandLineExtension recording;
    // The options are built by a function that takes the translations, so their help texts come
    // out in the language used for this parse.
    recording.options = [](const AppLocalizations &l10n) { return recordingOptions(l10n); };
    CommandLineContext context;
    context.version = QStringLiteral("1.0");
    context.defaultSocketUrl = QStringLiteral("ws://127.0.0.1:81");
    context.defaultDataDir = m_dir.path();
    const AppLocalizations l10n{QLocale(language)};
    QCommandLineParser parser;
    const CommandLineOutcome outcome
        = parseCommandLine({"varnelo", "--help"}, l10n, context, {recording}, parser);
    QCOMPARE(outcome.action, CommandLineOutcome::Action::showHelp);
    QVERIFY2(outcome.text.contains(listHelp), qPrintable(outcome.text));
    for (const char *key : {"sessions_cli_export", "sessions_cli_report", "sessions_cli_from",
                            "sessions_cli_to"}) {
        // Long help texts may be wrapped: compare their first words.
        const QString start = l10n.text(QLatin1String(key)).section(u' ', 0, 2);
        QVERIFY2(outcome.text.contains(start), qPrintable(start + u'\n' + outcome.text));
    }
}

void RecordingExportTest::exportReplacesBothFilesOrNeither_data()
{
    QTest::addColumn<bool>("earlierPair");
    // Both cases marked as failing strike late, after the readings were written, when a
    // half-replaced pair is most likely.
    QTest::addColumn<bool>("cancelBetween"); // at the last call, once every reading row is written
    QTest::addColumn<bool>("eventsBlocked");  // events.csv cannot be renamed into place
    QTest::addColumn<bool>("replaced");
    QTest::newRow("new pair over an old one") << true << false << false << true;
    QTest::newRow("new pair in an empty folder") << false << false << false << true;
    QTest::newRow("cancelled between the two files") << true << true << false << false;
    QTest::newRow("events.csv cannot be placed, old pair") << true << false << true << false;
    QTest::newRow("events.csv cannot be placed, no old pair") << false << false << true << false;
}

void RecordingExportTest::exportReplacesBothFilesOrNeither()
{
    QFETCH(bool, earlierPair);
    QFETCH(bool, cancelBetween);
    QFETCH(bool, eventsBlocked);
    QFETCH(bool, replaced);
    QTemporaryDir out;
    if (earlierPair) {
        for (const char *name : {"readings.csv", "events.csv"}) {
            // The old contents name their own file, so a lost, swapped or half-replaced file
            // changes the snapshot.
            QFile file(out.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("earlier ") + name);
        }
    }
    if (eventsBlocked) {
        // A folder (not empty) where events.csv goes: the second rename fails, after the first
        // one has already put a new readings.csv in place.
        const QString blocker = out.filePath(earlierPair ? "events.csv.d" : "events.csv");
        QVERIFY(QDir().mkpath(blocker + "/inside"));
        if (earlierPair) {
            QVERIFY(QFile::remove(out.filePath("events.csv")));
            QVERIFY(QDir().rename(blocker, out.filePath("events.csv")));
        }
    }
    // Taken after the blocker is in place, so the blocking folder is part of the state that must
    // survive.
    const QMap<QString, QByteArray> before = folderContents(out.path());

    RecordingReader reader(m_dir.path());
    const SessionInfo session = *reader.session(1);
    const CsvExportResult result = exportSessionCsv(
        reader, session, out.path(), {}, {},
        [&](qint64 rows) { return !(cancelBetween && rows == session.readingCount); });
    QCOMPARE(result.cancelled, cancelBetween);
    QCOMPARE(!result.error && !result.cancelled, replaced);
    const QMap<QString, QByteArray> after = folderContents(out.path());
    if (!replaced) {
        // The folder as it was: no new file beside an old one, no temporary file left.
        QCOMPARE(after, before);
        return;
    }
    // The sorted keys show exactly two files, with no temporary one beside them.
    QCOMPARE(after.keys(), (QList<QString> {"events.csv", "readings.csv"}));
    // 120 rows and the header give 121 line ends; no field in this file holds a line break of its
    // own.
    QCOMPARE(after.value("readings.csv").count("\r\n"), session.readingCount + 1);
    QVERIFY(after.value("events.csv").startsWith("time,kind,details\r\n"));
    // Group and others get no rights, also when the files replace earlier ones that were created
    // with the usual rights.
    for (const QString &name : after.keys())
        QCOMPARE(QFile::permissions(out.filePath(name)) & 0x0077, QFileDevice::Permissions());
}

void RecordingExportTest::commandStopsOnTerminationSignal_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("target"); // in a folder holding an earlier export and report
    QTest::newRow("export") << "--export-csv" << ".";
    QTest::newRow("report") << "--report" << "shift.pdf";
}

void RecordingExportTest::commandStopsOnTerminationSignal()
{
    QFETCH(QString, option);
    QFETCH(QString, target);
    QTemporaryDir out;
    // Both rows start with the same three files, so the last check also shows that neither command
    // touches the other's output.
    for (const char *name : {"readings.csv", "events.csv", "shift.pdf"}) {
        QFile file(out.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("earlier ") + name);
    }
    const QMap<QString, QByteArray> before = folderContents(out.path());
    // Turns the target "." into the folder itself, the form in which the message must name it.
    const QString path = QDir::cleanPath(out.filePath(target));

    // SIGTERM arrives (a logout, a shutdown) while the command runs: it stops at its next step.
    TerminationSignals termination;
    // A signal raised this way is handled before raise() returns, so the request is already set
    // when the command starts.
    QCOMPARE(std::raise(SIGTERM), 0);
    QVERIFY(TerminationSignals::requested());
    const Outcome outcome = run({option, "1", path});
    // The shell's custom for a program stopped by a signal: 128 + 15 = 143.
    QCOMPARE(outcome.code, 128 + SIGTERM);
    QCOMPARE(outcome.err.trimmed(),
             QStringLiteral("Stopped by signal %1: %2 was not written and nothing was replaced.")
                 .arg(SIGTERM)
                 .arg(path));
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(folderContents(out.path()), before);
}

// The report lays out text with fonts, for which Qt needs a GUI application and not just a core
// one.
QTEST_MAIN(RecordingExportTest)
#include "recording_export_test.moc"
