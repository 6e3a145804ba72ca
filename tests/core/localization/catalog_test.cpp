// Structure of the three compiled-in tables: a text that is missing, misplaced or carries the wrong
// placeholders would show the wrong words (or a raw key) to a clinician in one language only.

#include "core/localization/catalog.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Pairs a table with its language code so that a failure inside a loop over the languages can say
// which table broke. The span only points into the compiled-in table, so copying a NamedTable
// never copies texts.
struct NamedTable
{
    const char *code;
    std::span<const CatalogEntry> entries;
};

// The looping tests reach a language only through this list, so a table left out here would go
// unchecked by them.
QList<NamedTable> allTables()
{
    return {{"es", spanishCatalog()}, {"en", englishCatalog()}, {"fr", frenchCatalog()}};
}

// Returns the names without their braces, taken from capture group 1: "{start} – {end}
// ({duration})" gives start, end and duration. Because the result is a set, a translation may
// reorder or repeat its placeholders and still compare equal.
QSet<QString> placeholders(QStringView text)
{
    // Static, so the pattern is compiled once and not again for each text of each table.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([a-z]+)\})"));
    QSet<QString> names;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// Builds the label shown on failure, for example "fr/language" for the key language in the French
// table.
QString describe(const char *code, QStringView key)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(code), key);
}

} // namespace

// The slots share no state and can run in any order. Several of them read two tables at the same
// index, which is meaningful only while the first slot passes.
class CatalogTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyTableHoldsTheSameKeysInTheSameOrder();
    void placeholdersAgreeAcrossLanguages();
    void textsAreWellFormed();
    void postureKeysComeInPairs();
    void translatedTablesLeaveNoEnglishBehind();
    void frenchApostrophes();
    void catalogTableByLanguageCode();
};

// The Spanish table is the reference. Its own keys are checked for shape and uniqueness first,
// then the other tables are compared with it position by position, so those two properties carry
// over to them.
void CatalogTest::everyTableHoldsTheSameKeysInTheSameOrder()
{
    // Lower-case letters and digits in groups joined by single underscores: "mock_left" passes,
    // while "_left", "mock__left" and "Mock_left" fail.
    static const QRegularExpression snakeCase(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    const std::span<const CatalogEntry> spanish = spanishCatalog();
    // The original keys keep their places: later keys are only ever appended after them.
    QVERIFY(spanish.size() >= originalCatalogKeyCount);
    // The size check has to come first because a span does not check its subscripts. A key
    // inserted into or dropped from the original block shifts its last key and fails the second
    // comparison.
    QCOMPARE(spanish[0].key, QStringView(u"language"));
    QCOMPARE(spanish[originalCatalogKeyCount - 1].key, QStringView(u"interactive_demo_description"));

    // Holds views into the table, which outlives the test. Views hash and compare by content, so
    // two separate literals with the same characters count as a duplicate.
    QSet<QStringView> seen;
    for (const CatalogEntry &entry : spanish) {
        QVERIFY2(snakeCase.match(entry.key).hasMatch(), qPrintable(entry.key.toString()));
        QVERIFY2(!seen.contains(entry.key), qPrintable(entry.key.toString()));
        seen.insert(entry.key);
    }

    for (const NamedTable &table : allTables()) {
        // A failed comparison leaves the test at once, so the loop below never indexes past the
        // end of a shorter table.
        QCOMPARE(table.entries.size(), spanish.size());
        // Position matters as well as membership, because other tests match translations by index
        // and not by key.
        for (std::size_t i = 0; i < spanish.size(); ++i)
            QVERIFY2(table.entries[i].key == spanish[i].key,
                     qPrintable(QStringLiteral("%1 entry %2 is %3, expected %4")
                                        .arg(QLatin1String(table.code))
                                        .arg(i)
                                        .arg(table.entries[i].key, spanish[i].key)));
    }
}

// English is the reference for the names each text must carry. Agreement alone is not enough,
// since the same misspelled name in all three languages would agree, so each name must also be in
// the known set.
void CatalogTest::placeholdersAgreeAcrossLanguages()
{
    // The groups are merged into one set, so a name repeated in a later group, such as "threshold"
    // or "error", has no further effect. A new placeholder name must be added to one of them
    // before a text can use it.
    QSet<QString> known{"cell",   "value", "count",       "posture", "row",       "column",
                        "change", "level", "temperature", "zone",    "threshold", "error"};
    // Placeholders of the later groups, one group per line.
    known.unite(QSet<QString>{"time", "scheme"}); // bedside

    known.unite(QSet<QString>{}); // readable

    known.unite(QSet<QString>{"state"}); // care

    known.unite(QSet<QString>{"left", "right", "area", "cells", "percent", "cm", "pair", "difference", "threshold"}); // load

    known.unite(QSet<QString>{"program", "option", "path", "band"}); // desktop

    known.unite(QSet<QString>{"error", "file", "count", "id", "value", "path", "readings", "events", "source", "duration", "page", "seconds", "threshold", "time"}); // recording

    known.unite(QSet<QString>{"size", "path", "error", "count", "readings", "events", "paths", "id", "start", "source", "max", "turns", "due", "percent", "supine", "seated", "level"}); // sessions

    known.unite(QSet<QString>{"start", "end"}); // prefs

    known.unite(QSet<QString>{"datetime", "speed", "elapsed", "total", "alert", "posture"}); // replay

    known.unite(QSet<QString>{"value", "band"}); // a11y

    known.unite(QSet<QString>{"old", "new", "note"}); // care-safety
    known.unite(QSet<QString>{"newest", "value", "first", "second", "status", "count", "duration"}); // record
    known.unite(QSet<QString>{"zone", "minutes", "time", "from", "to", "sensor", "twin", "difference"}); // turns
    known.unite(QSet<QString>{"signal"}); // record-worker
    known.unite(QSet<QString>{"user", "offset", "covered", "total", "gaps", "logged", "posture", "interval", "state", "site", "sites", "position"}); // turns-report
    known.unite(QSet<QString>{"risk", "advice", "state", "countdown"}); // care-finish
    known.unite(QSet<QString>{"station", "state", "ward", "labels", "bed", "beds", "age", "level", "count", "minutes", "time", "value"}); // station
    const std::span<const CatalogEntry> english = englishCatalog();
    for (const NamedTable &table : allTables()) {
        // The English index is used for each table, which relies on equal sizes and equal key
        // order.
        for (std::size_t i = 0; i < english.size(); ++i) {
            const QSet<QString> names = placeholders(table.entries[i].text);
            QVERIFY2(names == placeholders(english[i].text),
                     qPrintable(describe(table.code, table.entries[i].key)));
            // Called with a set, contains() is a subset test. A text without placeholders gives
            // the empty set and passes.
            QVERIFY2(known.contains(names), qPrintable(describe(table.code, table.entries[i].key)));
        }
    }
}

// Looks at each text by itself, without comparing languages, and names the language and key on
// failure.
void CatalogTest::textsAreWellFormed()
{
    // Every brace belongs to a placeholder: a typo such as "{count" would otherwise reach the
    // screen unreplaced.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{[a-z]+\})"));
    for (const NamedTable &table : allTables()) {
        for (const CatalogEntry &entry : table.entries) {
            const QString where = describe(table.code, entry.key);
            QVERIFY2(!entry.text.isEmpty(), qPrintable(where));
            // Trimming changes a text only if it has whitespace at either end, so equality means
            // there is none.
            QVERIFY2(entry.text.trimmed() == entry.text, qPrintable(where));
            QVERIFY2(!entry.text.contains(u"  "), qPrintable(where));
            // Once the well-formed placeholders are gone, a brace that remains is a stray one:
            // "{count} of {total" becomes " of {total" and fails. So does "{Count}", because the
            // pattern takes lower-case letters only.
            const QString withoutPlaceholders = entry.text.toString().remove(placeholder);
            QVERIFY2(!withoutPlaceholders.contains(u'{') && !withoutPlaceholders.contains(u'}'),
                     qPrintable(where));
            // Only ordinary spaces: a stray no-break space would wrap differently per language.
            QVERIFY2(!entry.text.contains(QChar(0x00A0)) && !entry.text.contains(QChar(0x202F)),
                     qPrintable(where));
        }
    }
}

// Reading one table is enough because the first test holds the others to the same keys. Both
// halves of a pair look for each other, so a lone key is found whichever suffix it has.
void CatalogTest::postureKeysComeInPairs()
{
    for (const CatalogEntry &entry : spanishCatalog()) {
        const QString key = entry.key.toString();
        QString twin;
        // Without this, the scenario key "mock_supine" would demand a "mock_seated".
        if (key.startsWith(u"mock_")) // scenario names, not posture variants
            continue;
        // Both suffixes are seven characters long with their underscore, so the same chop leaves
        // the common stem in either direction.
        if (key.endsWith(u"_seated"))
            twin = key.chopped(7) + QStringLiteral("_supine");
        else if (key.endsWith(u"_supine"))
            twin = key.chopped(7) + QStringLiteral("_seated");
        else
            continue;
        const auto hasTwin = std::any_of(spanishCatalog().begin(), spanishCatalog().end(),
                                         [&](const CatalogEntry &e) { return e.key == twin; });
        QVERIFY2(hasTwin, qPrintable(key));
    }
}

// A text identical to the English one is taken as untranslated unless it is listed. The lists hold
// texts and not keys, so an exemption covers each key with that text, and the match is
// case-sensitive, which is why "sacrum" and "Sacrum" both appear.
void CatalogTest::translatedTablesLeaveNoEnglishBehind()
{
    // Texts that are legitimately the same words in English and the other language.
    QSet<QString> sameInFrench{
            "Error",  "Points >3500", "Zone",          "sacrum / coccyx",
            "sacrum", "Sacrum",       "NTC5 · Sacrum", "NTC5 · Sacrum / coccyx"};
    QSet<QString> sameInSpanish{"Error"};
    // Later groups, one group per line.
    sameInFrench.unite(QSet<QString>{}); // bedside

    sameInFrench.unite(QSet<QString>{}); // readable

    sameInFrench.unite(QSet<QString>{"Simulation"}); // care

    sameInFrench.unite(QSet<QString>{}); // load

    sameInFrench.unite(QSet<QString>{"posture"}); // desktop

    sameInFrench.unite(QSet<QString>{"Page {page}", "Note", "Session {id} · {source}"}); // recording

    sameInFrench.unite(QSet<QString>{"Sessions", "Source", "Simulation"}); // sessions

    sameInFrench.unite(QSet<QString>{"OK"}); // prefs

    sameInFrench.unite(QSet<QString>{"Pause"}); // replay

    // Only placeholders and punctuation, so there is nothing to translate in either language.
    sameInFrench.unite(QSet<QString>{"{start} – {end} ({duration})"}); // turns-report
    sameInSpanish.unite(QSet<QString>{"{start} – {end} ({duration})"}); // turns-report

    sameInFrench.unite(QSet<QString>{}); // a11y

    sameInFrench.unite(QSet<QString>{"ID"}); // ward
    sameInSpanish.unite(QSet<QString>{"ID"}); // ward
    const std::span<const CatalogEntry> english = englishCatalog();
    // Texts are paired by index, which again depends on the shared key order.
    for (std::size_t i = 0; i < english.size(); ++i) {
        const QString englishText = english[i].text.toString();
        if (spanishCatalog()[i].text == englishText)
            QVERIFY2(sameInSpanish.contains(englishText),
                     qPrintable(describe("es", english[i].key)));
        if (frenchCatalog()[i].text == englishText)
            QVERIFY2(sameInFrench.contains(englishText),
                     qPrintable(describe("fr", english[i].key)));
    }
}

// Counts texts and occurrences separately: eight texts with nine apostrophes means that exactly
// one text holds two. The second total catches a change inside a text that already has one.
void CatalogTest::frenchApostrophes()
{
    // Among the original texts, the typographic apostrophe U+2019 appears in eight French texts,
    // nine times; every other apostrophe there is the ASCII one.
    const QChar typographic(0x2019);
    int texts = 0;
    int occurrences = 0;
    // Limited to the original block, so French texts appended later do not alter the totals.
    for (const CatalogEntry &entry : frenchCatalog().first(originalCatalogKeyCount)) {
        const qsizetype count = entry.text.count(typographic);
        texts += count > 0 ? 1 : 0;
        occurrences += int(count);
    }
    QCOMPARE(texts, 8);
    QCOMPARE(occurrences, 9);
    // These two tables are checked in full, later keys included.
    for (const auto &table : {spanishCatalog(), englishCatalog()})
        for (const CatalogEntry &entry : table)
            QVERIFY2(!entry.text.contains(typographic), qPrintable(entry.key.toString()));
}

// Comparing data pointers shows that the lookup returns the table itself and not an equal copy.
// Codes match case-sensitively, and one that is not offered gives an empty span.
void CatalogTest::catalogTableByLanguageCode()
{
    QCOMPARE(catalogTable(u"es").data(), spanishCatalog().data());
    QCOMPARE(catalogTable(u"en").data(), englishCatalog().data());
    QCOMPARE(catalogTable(u"fr").data(), frenchCatalog().data());
    QVERIFY(catalogTable(u"de").empty());
    QVERIFY(catalogTable(u"ES").empty());
    QVERIFY(catalogTable(u"").empty());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CatalogTest)
#include "catalog_test.moc"
