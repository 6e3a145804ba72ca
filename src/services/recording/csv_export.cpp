#include "services/recording/csv_export.h"

#include "services/recording/recording_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimeZone>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Local date, time and offset of whole seconds, cached: readings come several per second and the
// time-zone lookup is the costly part of formatting.
class LocalSecondFormatter
{
public:
    // "2026-03-01T22:00:00" and "+01:00" for the second containing `time`.
    void format(Timestamp time, QByteArray &out)
    {
        const qint64 us = toMicroseconds(time);
        qint64 second = us / 1'000'000;
        qint64 fraction = us % 1'000'000;
        if (fraction < 0) {
            fraction += 1'000'000;
            --second;
        }
        if (second != m_second || m_prefix.isEmpty()) {
            m_second = second;
            const QDateTime local = QDateTime::fromSecsSinceEpoch(second, Qt::LocalTime);
            m_prefix = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
            const int offset = local.offsetFromUtc();
            const int minutes = std::abs(offset) / 60;
            m_suffix = QByteArray(offset < 0 ? "-" : "+")
                       + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':'
                       + QByteArray::number(minutes % 60).rightJustified(2, '0');
        }
        out += m_prefix;
        out += '.';
        out += QByteArray::number(fraction).rightJustified(6, '0');
        out += m_suffix;
    }

private:
    qint64 m_second = 0;
    QByteArray m_prefix;
    QByteArray m_suffix;
};

// The text of every cell value, made once per export: formatting 64 numbers per row is most of
// the export's work otherwise.
class CellTexts
{
public:
    CellTexts()
    {
        m_texts.reserve(4096);
        for (int value = 0; value < 4096; ++value)
            m_texts.append(QByteArray::number(value));
    }
    void append(int value, QByteArray &out) const
    {
        if (value >= 0 && value < m_texts.size())
            out += m_texts[value];
        else
            out += QByteArray::number(value);
    }

private:
    QList<QByteArray> m_texts;
};

// The shortest text that reads back as the same double; a sensor often repeats its last value.
class TemperatureText
{
public:
    void append(double value, QByteArray &out)
    {
        if (!m_text.isEmpty() && std::memcmp(&value, &m_value, sizeof value) == 0) {
            out += m_text;
            return;
        }
        m_value = value;
        m_text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        out += m_text;
    }

private:
    double m_value = 0;
    QByteArray m_text;
};

// Creates `dir` and any missing parent with mode 0700: an export is health data. A folder that
// exists already keeps its mode (the user chose it).
bool makePrivateFolder(const QString &dir)
{
    QStringList missing;
    QString walk = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    while (!QFileInfo::exists(walk)) {
        missing.prepend(walk);
        const QString parent = QFileInfo(walk).absolutePath();
        if (parent == walk)
            break;
        walk = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        // Created with its final mode: there is no moment when others could enter.
        if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ExeOwner)
            && !QFileInfo(path).isDir())
            return false;
    }
    return QFileInfo(dir).isDir();
}

bool isPlainNumber(const QByteArray &text)
{
    // -12.5, +3, 1e-3: what a spreadsheet reads as a number and never as a formula.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    bool digits = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const qsizetype fractionFrom = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        digits = digits || i > fractionFrom;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const qsizetype exponentFrom = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == exponentFrom)
            return false;
    }
    return i == text.size();
}

// A file written under a temporary name in its final folder (mode 0600 from creation), renamed
// over its final name by replacePair; removed if it never gets there.
class PendingFile
{
    Q_DISABLE_COPY_MOVE(PendingFile)

public:
    PendingFile(const QDir &dir, const QString &name)
        : m_finalPath(dir.filePath(name))
        , m_file(dir.filePath(QStringLiteral(".") + name + QStringLiteral(".XXXXXX")))
    {
    }
    ~PendingFile()
    {
        if (!m_placed)
            m_file.remove();
    }

    bool open()
    {
        // QTemporaryFile creates the file 0600: an export is health data.
        m_file.setAutoRemove(false);
        if (m_file.open())
            return true;
        m_error = m_file.errorString();
        return false;
    }
    bool write(const QByteArray &bytes)
    {
        if (!m_error.isEmpty())
            return false;
        if (m_file.write(bytes) != bytes.size()) {
            m_error = m_file.errorString();
            return false;
        }
        return true;
    }
    // Everything on the disk before the rename, so that a crash never leaves a renamed but empty
    // file.
    bool finish()
    {
        if (m_error.isEmpty() && (!m_file.flush() || ::fsync(m_file.handle()) != 0))
            m_error = m_file.errorString().isEmpty() ? QString::fromLocal8Bit(std::strerror(errno))
                                                     : m_file.errorString();
        m_file.close();
        return m_error.isEmpty();
    }
    bool failed() const { return !m_error.isEmpty(); }
    RecordingError error() const
    {
        return {RecordingErrorCode::fileNotWritten, m_finalPath, 0, m_error};
    }

    // Renames `first` and then `second` into place. Should the second rename fail, the file the
    // first one replaced comes back (or the new one goes, when there was none), so the folder
    // holds the old pair or the new pair, never one of each. Returns the failure, none on success.
    static std::optional<RecordingError> replacePair(PendingFile &first, PendingFile &second)
    {
        const QByteArray firstFinal = QFile::encodeName(first.m_finalPath);
        // The old first file is kept under a second name until the pair is in place.
        const QByteArray backup = QFile::encodeName(first.m_file.fileName() + QStringLiteral(".old"));
        enum class Backup { none, linked, movedAside } kept = Backup::none;
        if (QFileInfo::exists(first.m_finalPath)) {
            if (::link(firstFinal.constData(), backup.constData()) == 0) {
                kept = Backup::linked;
            } else if (std::rename(firstFinal.constData(), backup.constData()) == 0) {
                // A file system without hard links (a FAT memory stick): moved aside instead.
                kept = Backup::movedAside;
            } else {
                return notPlaced(first.m_finalPath);
            }
        }
        if (std::rename(QFile::encodeName(first.m_file.fileName()).constData(),
                        firstFinal.constData())
            != 0) {
            const RecordingError error = notPlaced(first.m_finalPath);
            if (kept == Backup::linked)
                ::unlink(backup.constData());
            else if (kept == Backup::movedAside)
                std::rename(backup.constData(), firstFinal.constData());
            return error;
        }
        first.m_placed = true;
        if (std::rename(QFile::encodeName(second.m_file.fileName()).constData(),
                        QFile::encodeName(second.m_finalPath).constData())
            != 0) {
            const RecordingError error = notPlaced(second.m_finalPath);
            // The old first file back over the new one (or the new one gone, when there was none).
            if (kept == Backup::none)
                ::unlink(firstFinal.constData());
            else
                std::rename(backup.constData(), firstFinal.constData());
            return error;
        }
        second.m_placed = true;
        if (kept != Backup::none)
            ::unlink(backup.constData());
        return std::nullopt;
    }

private:
    // A rename that failed, with the system's reason (errno) for the log.
    static RecordingError notPlaced(const QString &path)
    {
        return {RecordingErrorCode::fileNotWritten, path, 0,
                QString::fromLocal8Bit(std::strerror(errno))};
    }

    QString m_finalPath;
    QTemporaryFile m_file;
    QString m_error;
    bool m_placed = false;
};

} // namespace

QByteArray csvField(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // A field a spreadsheet would run as a formula (a note "=HYPERLINK(...)", "@SUM(...)",
    // "+1+1") gets a leading single quote inside quotes, so it shows as the text it is; a plain
    // number stays a number.
    const bool formula = !utf8.isEmpty()
                         && (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' || utf8[0] == '@'
                             || utf8[0] == '\t' || utf8[0] == '\r')
                         && !isPlainNumber(utf8);
    if (!formula && !utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n')
        && !utf8.contains('\r'))
        return utf8;
    utf8.replace("\"", "\"\"");
    return (formula ? "\"'" : "\"") + utf8 + '"';
}

QString isoLocalTime(Timestamp time)
{
    LocalSecondFormatter formatter;
    QByteArray out;
    formatter.format(time, out);
    return QString::fromLatin1(out);
}

CsvExportResult exportSessionCsv(RecordingReader &reader, const SessionInfo &session,
                                 const QString &outDir, std::optional<Timestamp> from,
                                 std::optional<Timestamp> to, const CsvExportProgress &keepGoing)
{
    CsvExportResult result;
    if (!makePrivateFolder(outDir)) {
        result.error = RecordingError {RecordingErrorCode::folderNotCreated, outDir, 0, {}};
        return result;
    }
    LocalSecondFormatter formatter;
    const QDir dir(outDir);
    auto cancel = [&result] {
        result.cancelled = true;
        return result;
    };

    // Both files are written under temporary names beside their final ones and renamed into place
    // only when both are whole: a failure or a cancel never leaves a new readings.csv beside an
    // old events.csv, nor half a file.
    PendingFile readings(dir, QStringLiteral("readings.csv"));
    if (!readings.open()) {
        result.error = readings.error();
        return result;
    }
    QByteArray line;
    line.reserve(1024);
    line += "time";
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column)
            line += ",r" + QByteArray::number(row) + 'c' + QByteArray::number(column);
    }
    for (int i = 1; i <= 6; ++i)
        line += ",ntc" + QByteArray::number(i);
    for (int i = 1; i <= 6; ++i)
        line += ",valid" + QByteArray::number(i);
    line += ",simulated\r\n";
    readings.write(line);

    QByteArray buffer;
    buffer.reserve(1 << 20);
    const CellTexts cellTexts;
    std::array<TemperatureText, 6> temperatureTexts;
    const bool read = reader.forEachReading(session.id, from, to, [&](const MatReading &reading) {
        formatter.format(reading.timestamp(), buffer);
        for (int value : reading.pressures()) {
            buffer += ',';
            cellTexts.append(value, buffer);
        }
        const QList<double> &temperatures = reading.temperatures();
        for (qsizetype i = 0; i < temperatures.size(); ++i) {
            buffer += ',';
            temperatureTexts[std::size_t(i % 6)].append(temperatures[i], buffer);
        }
        for (bool valid : reading.ntcValid())
            buffer += valid ? ",1" : ",0";
        buffer += reading.isSimulated() ? ",1\r\n" : ",0\r\n";
        ++result.readingRows;
        if (buffer.size() > (1 << 20) - 2048) {
            if (!readings.write(buffer))
                return false;
            buffer.clear();
        }
        if (keepGoing && result.readingRows % 512 == 0 && !keepGoing(result.readingRows)) {
            result.cancelled = true;
            return false;
        }
        return true;
    });
    if (result.cancelled)
        return cancel();
    if (!read) {
        result.error = reader.error().value_or(RecordingError {});
        return result;
    }
    if (!readings.write(buffer)) {
        result.error = readings.error();
        return result;
    }
    // Asked once more between the two files, with every reading row written.
    if (keepGoing && !keepGoing(result.readingRows))
        return cancel();

    PendingFile events(dir, QStringLiteral("events.csv"));
    if (!events.open()) {
        result.error = events.error();
        return result;
    }
    buffer = "time,kind,details\r\n";
    for (const RecordedEvent &event : reader.events(session, from, to)) {
        formatter.format(event.time, buffer);
        buffer += ',' + csvField(event.kind) + ',' + csvField(event.details) + "\r\n";
        ++result.eventRows;
    }
    events.write(buffer);
    if (!readings.finish() || !events.finish()) {
        result.error = readings.failed() ? readings.error() : events.error();
        return result;
    }
    if (keepGoing && !keepGoing(result.readingRows))
        return cancel();
    result.error = PendingFile::replacePair(readings, events);
    return result;
}
