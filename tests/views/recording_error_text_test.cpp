// Every failure on the recordings has words of its own in each language, with its facts in them.

#include "views/recording_error_text.h"

#include "core/localization/app_localizations.h"
#include "core/localization/catalog.h"

#include <QTest>

#include <algorithm>

// Runs each recording error code through the sentence builder in Spanish, English and French. One
// slot crosses the three languages with allRecordingErrorCodes and checks the properties a
// sentence must have; the other pins exact sentences for three codes, set inside the export
// failure message. Codes travel through the test tables as int and are cast back before use.
class RecordingErrorTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyCodeHasWordsInEveryLanguage_data();
    void everyCodeHasWordsInEveryLanguage();
    void wordsInTheirSentence_data();
    void wordsInTheirSentence();
};

void RecordingErrorTextTest::everyCodeHasWordsInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("code");
    for (const char *language : {"es", "en", "fr"}) {
        for (const RecordingErrorCode code : allRecordingErrorCodes) {
            QTest::addRow("%s %s", language, qPrintable(recordingErrorKey(code)))
                << QString::fromLatin1(language) << int(code);
        }
    }
}

void RecordingErrorTextTest::everyCodeHasWordsInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, code);
    // Path, format and detail are all filled, whichever code is under test, so an open placeholder
    // cannot come from a missing fact.
    const RecordingError error {RecordingErrorCode(code), QStringLiteral("/data/export"), 7,
                                QStringLiteral("disk I/O error")};
    // Its own entry in the language's table: no falling back to another language or the key.
    const QString key = recordingErrorKey(error.code);
    const auto table = catalogTable(language);
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&key](const CatalogEntry &e) { return e.key == key; });
    // This must come before entry is used: a failed QVERIFY2 returns from the slot, so the end
    // iterator is never dereferenced.
    QVERIFY2(entry != table.end(), qPrintable(key));
    QVERIFY(!entry->text.trimmed().isEmpty());

    const QString text = recordingErrorText(error, AppLocalizations(QLocale(language)));
    QVERIFY(!text.trimmed().isEmpty());
    QVERIFY2(!text.contains(QLatin1Char('{')), qPrintable(text)); // every fact filled in
    // SQLite's own (English) words belong to the log, never to the user's sentence.
    QVERIFY2(!text.contains(error.detail), qPrintable(text));
    // Each code reads differently from every other.
    for (const RecordingErrorCode other : allRecordingErrorCodes) {
        if (other != error.code) {
            // Path and format are the same on both sides, so two sentences can differ only by
            // their wording. The detail may be left empty, as the check above has shown that it
            // does not reach the text.
            QVERIFY(text != recordingErrorText({other, error.path, error.format, {}},
                                               AppLocalizations(QLocale(language))));
        }
    }
}

void RecordingErrorTextTest::wordsInTheirSentence_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    const auto folder = int(RecordingErrorCode::folderNotCreated);
    const auto file = int(RecordingErrorCode::fileNotWritten);
    const auto format = int(RecordingErrorCode::unknownFormat);
    // English reads as it always did; Spanish and French now read wholly in their language.
    QTest::newRow("en folder") << "en" << folder << "The export failed: cannot create the folder /x/out";
    QTest::newRow("es folder") << "es" << folder << "La exportación ha fallado: no se puede crear la carpeta /x/out";
    QTest::newRow("fr folder") << "fr" << folder << "L’export a échoué : impossible de créer le dossier /x/out";
    QTest::newRow("en file") << "en" << file << "The export failed: cannot write /x/out";
    QTest::newRow("fr file") << "fr" << file << "L’export a échoué : impossible d’écrire /x/out";
    // The format number appears as plain digits, with no grouping: 12000, not 12,000.
    QTest::newRow("en format") << "en" << format << "The export failed: unknown recording format 12000";
    QTest::newRow("es format") << "es" << format << "La exportación ha fallado: formato de grabación desconocido 12000";
}

void RecordingErrorTextTest::wordsInTheirSentence()
{
    QFETCH(QString, language);
    QFETCH(int, code);
    QFETCH(QString, expected);
    const AppLocalizations l10n {QLocale(language)};
    const RecordingError error {RecordingErrorCode(code), QStringLiteral("/x/out"), 12000, {}};
    // The error text goes in as the error argument of the outer message, and both come from the
    // same l10n. Comparing the whole sentence also covers the join between them, such as the colon
    // and the lower-case start.
    QCOMPARE(l10n.text(QStringLiteral("sessions_export_failed"),
                       {{QStringLiteral("error"), recordingErrorText(error, l10n)}}),
             expected);
}

// Creates a QCoreApplication only, so this test needs no display and no widgets can be built in
// it.
QTEST_GUILESS_MAIN(RecordingErrorTextTest)
#include "recording_error_text_test.moc"
