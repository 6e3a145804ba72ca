// What every start decides before it opens anything: the command line, the data folder and the
// stored settings, for the bedside (the folder is required) and the station (it only reads its
// settings there).
#include "app/early_start.h"
#include "core/localization/app_localizations.h"
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs a table of command lines against EarlyStart and checks what the start decided: exit code,
// message text, folder, language, posture and warnings. A row gives the line, the settings file to
// write and whether the folder can be made, then the expected results. decides() prepares a
// scratch folder before it builds the EarlyStart, because the constructor already does the work.
// After help or a refused line it checks only the exit code, the text and the untouched folder.
// The enum is registered as a metatype so that the table can carry it as a column.
Q_DECLARE_METATYPE(DataFolderUse)

namespace {

// Both values differ from the defaults (es, supine), so a row shows whether the file was used.
const QString validFile = QStringLiteral("[General]\nversion=1\n[display]\nlanguage=fr\n"
                                         "posture=seated\n");

} // namespace

class EarlyStartTest final : public QObject
{
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
};

void EarlyStartTest::decides_data()
{
    QTest::addColumn<QStringList>("line");
    // The settings file in the data folder, none when empty.
    QTest::addColumn<QString>("settingsFile");
    // The data folder is asked for below a plain file, where it cannot be made.
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<DataFolderUse>("use");
    QTest::addColumn<int>("exitCode"); // -1: the start goes on
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("seated");
    QTest::addColumn<bool>("warned");
    // Catalog key of the folder's problem; empty: none.
    QTest::addColumn<QString>("problemKey");
    // The language of the help, error and folder texts.
    QTest::addColumn<QString>("messages");

    const auto required = DataFolderUse::required;
    const auto settingsOnly = DataFolderUse::settingsOnly;
    QTest::newRow("no settings file: the defaults")
        << QStringList{} << QString() << false << required << -1 << "es" << false << false
        << QString() << "es";
    QTest::newRow("stored settings") << QStringList{} << validFile << false << required << -1
                                     << "fr" << true << false << QString() << "fr";
    // Only the language is overridden: seated still comes from the file.
    QTest::newRow("the line over the stored")
        << QStringList{"--lang", "en"} << validFile << false << required << -1 << "en" << true
        << false << QString() << "en";
    // The one row where the two languages differ: the settings go back to es and supine, while the
    // texts still follow the file's fr.
    QTest::newRow("reset: the defaults, the file left for later")
        << QStringList{"--reset-settings"} << validFile << false << required << -1 << "es" << false
        << false << QString() << "fr";
    // The readable language=fr before the damage is not kept either. The g after \x01 ends the hex
    // escape; a digit or a letter from a to f there would become part of it.
    QTest::newRow("damaged file: the defaults, said")
        << QStringList{} << QStringLiteral("language=fr\n\x01garbage") << false << required << -1
        << "es" << false << true << QString() << "es";
    // Seated survives beside the refused language xx, and the warning is still given.
    QTest::newRow("bad value: its default, the rest kept")
        << QStringList{}
        << QStringLiteral("[General]\nversion=1\n[display]\nlanguage=xx\n"
                          "posture=seated\n")
        << false << required << -1 << "es" << true << true << QString() << "es";
    // The line itself is good, so its action stays run and the folder and settings checks in
    // decides() still apply, although the exit code is 2.
    QTest::newRow("bedside: no folder ends the start, in Spanish")
        << QStringList{} << QString() << true << required << 2 << "es" << false << false
        << "data_folder_cannot_create"
        << "es";
    QTest::newRow("bedside: no folder ends the start, in the line's language")
        << QStringList{"--lang", "fr"} << QString() << true << required << 2 << "fr" << false
        << false << "data_folder_cannot_create"
        << "fr";
    // The same blocked folder as for the bedside, but the start goes on (-1) and still reports the
    // problem.
    QTest::newRow("station: no folder, the defaults")
        << QStringList{"--lang", "en"} << QString() << true << settingsOnly << -1 << "en" << false
        << false << "data_folder_cannot_create"
        << "en";
    QTest::newRow("station: its stored settings")
        << QStringList{} << validFile << false << settingsOnly << -1 << "fr" << true << false
        << QString() << "fr";
    QTest::newRow("help: nothing made") << QStringList{"--help"} << QString() << false << required
                                        << 0 << "es" << false << false << QString() << "es";
    QTest::newRow("help in the stored language")
        << QStringList{"--help"} << validFile << false << required << 0 << "fr" << true << false
        << QString() << "fr";
    // For help and a bad line, decides() returns before it compares language, seated and warned;
    // messages is the column that counts here.
    QTest::newRow("bad line in the stored language, nothing made")
        << QStringList{"--posture", "lying"} << validFile << false << required << 2 << "fr" << true
        << false << QString() << "fr";
    // A valid --lang counts even when another option on the same line is refused, and it wins over
    // the stored fr.
    QTest::newRow("bad line in the line's language")
        << QStringList{"--posture", "lying", "--lang", "en"} << validFile << false << required << 2
        << "en" << true << false << QString() << "en";
}

void EarlyStartTest::decides()
{
    QFETCH(QStringList, line);
    QFETCH(QString, settingsFile);
    QFETCH(bool, folderBlocked);
    QFETCH(DataFolderUse, use);
    QFETCH(int, exitCode);
    QFETCH(QString, language);
    QFETCH(bool, seated);
    QFETCH(bool, warned);
    QFETCH(QString, problemKey);
    QFETCH(QString, messages);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Neither level exists yet and the name holds a space, so a good start has to make both
    // folders.
    QString folder = scratch.filePath(QStringLiteral("bed 3/data"));
    if (folderBlocked) {
        QFile plain(scratch.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // A folder cannot be made below a plain file even with administrator rights, which a
        // permission-based block would not guarantee.
        folder = plain.fileName() + QStringLiteral("/data");
    }
    const QString settingsPath = SettingsStore::filePathIn(folder);
    if (!settingsFile.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settingsFile.toUtf8());
    }
    // Taken after the settings file is written, since writing it makes the folder, and before the
    // start, which may make it too.
    const bool existedBefore = QFileInfo::exists(folder);

    const EarlyStart start(QStringList{"varnelo", "--data-dir", folder} + line, {}, use);

    QCOMPARE(start.exitCode().value_or(-1), exitCode);
    const AppLocalizations l10n{QLocale(messages)};
    QCommandLineParser parser;
    const QStringList arguments = QStringList{"varnelo", "--data-dir", folder} + line;
    // The same arguments are parsed again with the expected language, so a text in another
    // language fails here.
    QCOMPARE(start.outcome().text,
             parseCommandLine(arguments, l10n, programCommandLineContext(), {}, parser).text);
    const bool runs = start.outcome().action == CommandLineOutcome::Action::run;
    if (!runs) {
        // Help, version and a bad line make nothing and read nothing.
        QCOMPARE(QFileInfo::exists(folder), existedBefore);
        QVERIFY(!start.folder());
        return;
    }
    QCOMPARE(bool(start.folder()), !folderBlocked);
    // The canonical path of a missing folder is empty, so it is asked for only once the start has
    // made the folder.
    if (start.folder())
        QCOMPARE(start.folder()->path(), QFileInfo(folder).canonicalFilePath());
    QCOMPARE(start.languageCode(), language);
    QCOMPARE(start.stored().postureMode,
             seated ? PatientPostureMode::seated : PatientPostureMode::supine);
    QCOMPARE(!start.settingsWarnings().isEmpty(), warned);
    // A reset ignores the stored file for this start but must not delete it.
    if (line.contains(QStringLiteral("--reset-settings")))
        QVERIFY(QFileInfo::exists(settingsPath));
    if (problemKey.isEmpty()) {
        QVERIFY2(start.folderProblem().isEmpty(), qPrintable(start.folderProblem()));
    } else {
        QCOMPARE(
            start.folderProblem(),
            l10n.text(problemKey, {{QStringLiteral("path"), QDir::toNativeSeparators(folder)}}));
    }
}

// No widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(EarlyStartTest)
#include "early_start_test.moc"
