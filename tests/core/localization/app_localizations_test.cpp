// Lookups as screens and the controller make them. Expected texts with non-ASCII characters are
// written with \u escapes, so they also check that the catalog's UTF-8 source survived compilation.

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h"

#include <QPoint>
#include <QTest>

// addColumn and QFETCH pass values through Qt's meta-type system, and this makes TextParams known
// to it.
Q_DECLARE_METATYPE(TextParams)

namespace {

// Streams one row in the column order of text_data(): locale, key, params, expected. Qt Test
// checks each value against the type of its column, so a change to the columns has to be made here
// too.
void addRow(const char *name, const QString &locale, const QString &key, const TextParams &params,
            const QString &expected)
{
    QTest::newRow(name) << locale << key << params << expected;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name without the ending, which
// then runs once per row. The slots without a table compare texts with each other or check whole
// lists.
class AppLocalizationsTest final : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void languageName_data();
    void languageName();
    void sensorLabels_data();
    void sensorLabels();
    void sensorLabelListsFollowThePostureMode();
    void messagesMatchWhatTheyReferTo();
    void supportedLocales();
};

void AppLocalizationsTest::text_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<TextParams>("params");
    QTest::addColumn<QString>("expected");

    // Language choice and fallback.
    addRow("fr", "fr", "no_reading", TextParams{}, "Aucune lecture");
    addRow("es", "es", "no_reading", TextParams{}, "Sin lectura");
    addRow("en", "en", "no_reading", TextParams{}, "No reading");
    // Only the language part of the locale chooses the texts, so a regional variant needs no
    // catalog of its own.
    addRow("es_MX reads Spanish", "es_MX", "connected", TextParams{}, "Conectado");
    addRow("fr_CA reads French", "fr_CA", "connected", TextParams{},
           QStringLiteral("Connect\u00E9"));
    addRow("en_GB reads English", "en_GB", "stop", TextParams{}, "Stop");
    // The fallback language is Spanish, not English.
    addRow("de falls back to Spanish", "de", "risk_high", TextParams{}, "Rojo");
    // Qt treats C as a language of its own, distinct from English, so it matches no supported
    // language and also ends up with Spanish.
    addRow("C locale falls back to Spanish", "C", "reconnect", TextParams{}, "Reconectar");
    // A missing key shows itself on the screen instead of leaving a blank.
    addRow("unknown key comes back unchanged", "fr", "party_mode", TextParams{}, "party_mode");
    addRow("unknown key in an unsupported language", "de", "hotspot2", TextParams{}, "hotspot2");

    // Numbers: plain decimal, no grouping in any language, no plural forms.
    addRow("alerts 1 en", "en", "alerts", TextParams{{"count", 1}}, "1 alerts");
    addRow("alerts 1 es", "es", "alerts", TextParams{{"count", 1}}, "1 alertas");
    addRow("alerts 1 fr", "fr", "alerts", TextParams{{"count", 1}}, "1 alertes");
    // Zero is a value like any other and replaces {count}. The 5 belongs to the catalog's text, as
    // no parameter supplies it.
    addRow("clinical_count 0 es", "es", "clinical_count", TextParams{{"count", 0}},
           QStringLiteral("0/5 cl\u00EDnicos"));
    addRow("clinical_count 0 en", "en", "clinical_count", TextParams{{"count", 0}}, "0/5 clinical");
    addRow("row_column en", "en", "row_column", TextParams{{"row", 3}, {"column", 7}},
           "Row 3, column 7");
    addRow("row_column fr", "fr", "row_column", TextParams{{"row", 3}, {"column", 7}},
           "Ligne 3, colonne 7");
    // French number formatting would split 1234567 into groups of three, so this row fails if the
    // number is formatted by the locale. The space before the colon is part of the French text.
    addRow("cell_value fr, no grouping", "fr", "cell_value",
           TextParams{{"cell", 64}, {"value", 1234567}}, "Cellule 64 : 1234567");
    // Parameters may hold other integer types than int: here a qint64 of -1, which keeps its sign,
    // and an unsigned 4095.
    addRow("cell_value en, 64-bit and negative", "en", "cell_value",
           TextParams{{"cell", qint64(-1)}, {"value", 4095u}}, "Cell -1: 4095");

    // The placeholder moves with the language.
    addRow("risk en", "en", "risk", TextParams{{"level", "Green"}}, "Green risk");
    // The level stands last here but first in English, so a caller has to pass it as a parameter
    // and cannot join the words itself.
    addRow("risk es", "es", "risk", TextParams{{"level", "Verde"}}, "Riesgo Verde");

    // Replacement order is the caller's order.
    addRow("value carrying a later placeholder", "en", "discarded_data",
           TextParams{{"error", "bad {zone}"}, {"zone", "sacrum"}}, "Discarded data: bad sacrum");
    // Each parameter gets one pass over the text as it stands at that moment. Here zone goes first
    // and finds nothing to replace; error then brings in "bad {zone}", which no later pass
    // touches. In the row above error goes first, so the zone pass turns the inserted "bad {zone}"
    // into "bad sacrum".
    addRow("value carrying an earlier placeholder", "en", "discarded_data",
           TextParams{{"zone", "sacrum"}, {"error", "bad {zone}"}}, "Discarded data: bad {zone}");
    // Inserted text is not searched again for the same placeholder. Replacing until none was left
    // would not end with this value.
    addRow("value carrying its own placeholder", "en", "socket_error",
           TextParams{{"error", "{error}"}}, "ESP32 connection unavailable: {error}");
    // The key itself serves as the text here: it is unknown, so it comes back unchanged, and the
    // parameters are still applied to it.
    addRow("every occurrence is replaced", "en", "{n} of {n}", TextParams{{"n", 2}}, "2 of 2");
    // A forgotten parameter leaves its placeholder visible instead of an unexplained gap.
    addRow("placeholder without a parameter stays", "en", "cell_value", TextParams{{"cell", 1}},
           "Cell 1: {value}");
    addRow("parameter without a placeholder is ignored", "en", "no_reading",
           TextParams{{"count", 3}}, "No reading");
    // An invalid QVariant is treated as if the parameter had not been given, so {cell} stays while
    // {value} becomes 5. Compare the null QString further down.
    addRow("empty value is no value", "en", "cell_value",
           TextParams{{"cell", QVariant()}, {"value", 5}}, "Cell {cell}: 5");
    // QVariant cannot convert a QPoint to a string, so the expected text is the form QDebug
    // prints. An empty result would hide that something was passed.
    addRow("value without a text form", "en", "socket_error", TextParams{{"error", QPoint(1, 2)}},
           "ESP32 connection unavailable: QPoint(1,2)");
    // A QVariant holding a null QString is still a valid QVariant, so it replaces the placeholder
    // with nothing. The test for "no value" must therefore look at the variant, not at whether its
    // text is empty.
    addRow("empty text replaces", "en", "socket_error", TextParams{{"error", QString()}},
           "ESP32 connection unavailable: ");

    // Texts with characters that are easy to get wrong.
    addRow("degree sign", "en", "temperature_change", TextParams{{"change", "+0.4"}},
           QStringLiteral("Change +0.4 \u00B0C"));
    // The change arrives as finished text, so its sign and decimal point stay as the caller wrote
    // them, in Spanish too.
    addRow("degree sign es", "es", "temperature_change", TextParams{{"change", "-1.2"}},
           QStringLiteral("Cambio -1.2 \u00B0C"));
    addRow("middle dot", "en", "pressure_seated_subtitle", TextParams{},
           QStringLiteral("40 x 40 cm active area \u00B7 seated view"));
    // U+03A9 is the Greek letter. The ohm sign U+2126 looks the same but would fail the
    // comparison.
    addRow("capital omega", "en", "rec_wait_pressure", TextParams{},
           QStringLiteral(
                   "The pressure map is transmitting, but the clinical NTC sensors do not yet "
                   u"provide valid readings. Check mounting, the 6.8 k\u03A9 divider and "
                   u"wiring."));
    // The degree sign comes in with the parameter, the typographic apostrophe U+2019 from the
    // catalog; both must come through intact.
    addRow("typographic apostrophe fr", "fr", "rec_skin_message",
           TextParams{{"temperature", QStringLiteral("37.8 \u00B0C")}, {"zone", "sacrum"}},
           QStringLiteral("Un capteur NTC d\u00E9passe 37.8 \u00B0C. V\u00E9rifiez la coloration, "
                          u"l\u2019humidit\u00E9 et la temp\u00E9rature locale au niveau de sacrum "
                          u"avant "
                          u"de continuer."));
    addRow("two typographic apostrophes fr", "fr", "rec_elevated_message_supine",
           TextParams{{"zone", "sacrum"}},
           QStringLiteral(
                   "Une pression \u00E9lev\u00E9e est d\u00E9tect\u00E9e au niveau de sacrum. "
                   u"Si elle persiste, changez l\u2019appui, utilisez une cale ou un oreiller "
                   u"et "
                   u"v\u00E9rifiez le rembourrage."));
    // Some French texts use the plain apostrophe and others U+2019. The comparison tells them
    // apart, so evening them out in the catalog means changing these rows as well.
    addRow("plain apostrophes fr", "fr", "socket_timeout", TextParams{},
           QStringLiteral("L'ESP32 ne r\u00E9pond pas. Utilisez la simulation ou Reconnecter "
                          "lorsqu'il est "
                          "disponible."));
    addRow("plain apostrophe fr, command_error", "fr", "command_error",
           TextParams{{"error", "closed"}}, "Impossible d'envoyer la commande : closed");
    addRow("socket_unavailable es names the simulate button", "es", "socket_unavailable",
           TextParams{}, "No se pudo conectar al ESP32. Verifica Wi-Fi/IP o usa Simular datos.");
    addRow("invalid_url en", "en", "invalid_url", TextParams{},
           "Invalid URL. Use ws://192.168.4.1:81 or ws://127.0.0.1:81");
    addRow("invalid_url es", "es", "invalid_url", TextParams{},
           QStringLiteral(
                   "URL inv\u00E1lida. Usa algo como ws://192.168.4.1:81 o ws://127.0.0.1:81"));
    addRow("invalid_url fr", "fr", "invalid_url", TextParams{},
           "URL invalide. Utilisez ws://192.168.4.1:81 ou ws://127.0.0.1:81");
}

void AppLocalizationsTest::text()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(TextParams, params);
    QFETCH(QString, expected);
    QCOMPARE(AppLocalizations(QLocale(locale)).text(key, params), expected);
}

void AppLocalizationsTest::languageName_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // The first code is the language of the answer, the second the language being named.
    QTest::newRow("fr in es") << "es"
                              << "fr" << QStringLiteral("Franc\u00E9s");
    QTest::newRow("es in es") << "es"
                              << "es" << QStringLiteral("Espa\u00F1ol");
    QTest::newRow("en in es") << "es"
                              << "en" << QStringLiteral("Ingl\u00E9s");
    QTest::newRow("es in en") << "en"
                              << "es"
                              << "Spanish";
    QTest::newRow("fr in en") << "en"
                              << "fr"
                              << "French";
    QTest::newRow("fr in fr") << "fr"
                              << "fr" << QStringLiteral("Fran\u00E7ais");
    // The Spanish fallback holds for language names as well.
    QTest::newRow("en in de reads Spanish") << "de"
                                            << "en" << QStringLiteral("Ingl\u00E9s");
    // The name is looked up as "language_" plus the code, so an unknown code shows that key, as
    // text() does with other unknown keys.
    QTest::newRow("unknown code gives the key") << "en"
                                                << "de"
                                                << "language_de";
}

void AppLocalizationsTest::languageName()
{
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(AppLocalizations(QLocale(locale)).languageName(code), expected);
}

void AppLocalizationsTest::sensorLabels_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("seated");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shortLabel");
    QTest::addColumn<QString>("fullLabel");
    // Indexes count from 0, while the printed sensor numbers and the catalog keys count from 1:
    // index 0 is NTC1 and index 5 is NTC6.
    QTest::newRow("seated 0 en") << "en" << true << 0 << "Left thigh"
                                 << QStringLiteral("NTC1 \u00B7 Left thigh");
    QTest::newRow("supine 5 en") << "en" << false << 5 << "Ambient"
                                 << QStringLiteral("NTC6 \u00B7 Ambient reference");
    // The short and the full label are separate texts: the full one is not just the short one with
    // the sensor number in front.
    QTest::newRow("seated 4 en") << "en" << true << 4 << "Sacrum"
                                 << QStringLiteral("NTC5 \u00B7 Sacrum / coccyx");
    // The same index has another name when supine, so a label is right only together with its
    // posture.
    QTest::newRow("supine 0 en") << "en" << false << 0 << "Left post. thigh"
                                 << QStringLiteral("NTC1 \u00B7 Left posterior thigh");
    QTest::newRow("seated 2 es") << "es" << true << 2 << "Isquion izquierdo"
                                 << QStringLiteral("NTC3 \u00B7 Isquion izquierdo");
    QTest::newRow("supine 5 fr") << "fr" << false << 5 << "Ambiante"
                                 << QStringLiteral("NTC6 \u00B7 R\u00E9f\u00E9rence ambiante");
    // Outside 0..5 there is no label: the lookup shows the key rather than another sensor's name.
    QTest::newRow("index 6") << "en" << true << 6 << "seated_ntc_short_7"
                             << "seated_ntc_full_7";
    // One is added before the key is built, so -1 gives a key ending in 0, just as 6 gives one
    // ending in 7 above.
    QTest::newRow("index -1") << "en" << false << -1 << "supine_ntc_short_0"
                              << "supine_ntc_full_0";
}

void AppLocalizationsTest::sensorLabels()
{
    QFETCH(QString, locale);
    QFETCH(bool, seated);
    QFETCH(int, index);
    QFETCH(QString, shortLabel);
    QFETCH(QString, fullLabel);
    // The braces are needed: with round brackets this line would declare a function taking a
    // QLocale named locale, not an object.
    const AppLocalizations l10n{QLocale(locale)};
    QCOMPARE(l10n.ntcShortLabel(seated, index), shortLabel);
    QCOMPARE(l10n.ntcFullLabel(seated, index), fullLabel);
}

void AppLocalizationsTest::sensorLabelListsFollowThePostureMode()
{
    const AppLocalizations english{QLocale(QLocale::English)};
    const QStringList seatedShort{"Left thigh",    "Right thigh", "Left ischium",
                                  "Right ischium", "Sacrum",      "Ambient"};
    const QStringList supineShort{"Left post. thigh", "Right post. thigh",
                                  "Left pelvis",      "Right pelvis",
                                  "Sacrum",           "Ambient"};
    // The position in the list is the sensor index, so the order counts as much as the words.
    QCOMPARE(ntcDisplayLabelsForMode(english, PatientPostureMode::seated), seatedShort);
    QCOMPARE(ntcDisplayLabelsForMode(english, PatientPostureMode::supine), supineShort);

    const QStringList supineFull{QStringLiteral("NTC1 \u00B7 Left posterior thigh"),
                                 QStringLiteral("NTC2 \u00B7 Right posterior thigh"),
                                 QStringLiteral("NTC3 \u00B7 Left pelvis / gluteal area"),
                                 QStringLiteral("NTC4 \u00B7 Right pelvis / gluteal area"),
                                 QStringLiteral("NTC5 \u00B7 Sacrum"),
                                 QStringLiteral("NTC6 \u00B7 Ambient reference")};
    QCOMPARE(ntcFullLabelsForMode(english, PatientPostureMode::supine), supineFull);

    const AppLocalizations spanish{QLocale(QLocale::Spanish)};
    const QStringList seatedFull = ntcFullLabelsForMode(spanish, PatientPostureMode::seated);
    // The size is checked first because at() must not be called past the end; a failed QCOMPARE
    // leaves the function before the loop runs.
    QCOMPARE(seatedFull.size(), 6);
    for (int index = 0; index < 6; ++index)
        QCOMPARE(seatedFull.at(index), spanish.ntcFullLabel(true, index));
    // The loop only shows that the list and the single lookup agree. This fixed text also catches
    // both being wrong in the same way.
    QCOMPARE(seatedFull.first(), QStringLiteral("NTC1 \u00B7 Muslo izquierdo"));
}

// Compares catalog texts with each other instead of with fixed sentences, so renaming a button
// without updating the message that quotes it fails here.
void AppLocalizationsTest::messagesMatchWhatTheyReferTo()
{
    const QString deviceUrl = QStringLiteral("ws://192.168.4.1:81");
    const QString loopbackUrl = QStringLiteral("ws://127.0.0.1:81");
    // The code doubles as the failure message of the checks below, so a failing run names the
    // language.
    for (const char *code : {"es", "en", "fr"}) {
        const AppLocalizations l10n{QLocale(QString::fromLatin1(code))};
        // The time-out message tells the user which button to press, by its label.
        QVERIFY2(l10n.text("socket_timeout").contains(l10n.text("reconnect")), code);

        const QString invalidUrl = l10n.text("invalid_url");
        QVERIFY2(invalidUrl.contains(deviceUrl), code);
        // The message has to end with the bare address; even a full stop after it would fail.
        QVERIFY2(invalidUrl.endsWith(loopbackUrl), code);
        QVERIFY2(invalidUrl.indexOf(deviceUrl) < invalidUrl.indexOf(loopbackUrl), code);

        // The risk badge composes its text from the colour word of the same language.
        const QString risk = l10n.text("risk", {{"level", l10n.text("risk_low")}});
        // A brace left over would mean that the translation spells its placeholder differently
        // from the "level" passed here.
        QVERIFY2(risk.contains(l10n.text("risk_low")) && !risk.contains(u'{'), code);
    }
    const AppLocalizations spanish{QLocale(QLocale::Spanish)};
    // The Spanish message quotes the simulate_data text word for word, so the two have to change
    // together.
    QVERIFY(spanish.text("socket_unavailable").contains(spanish.text("simulate_data")));
}

void AppLocalizationsTest::supportedLocales()
{
    const QList<QLocale> locales = AppLocalizations::supportedLocales();
    // Both the number and the order are fixed: Spanish, the fallback, comes first. Checking the
    // size first keeps the at() calls within the list.
    QCOMPARE(locales.size(), 3);
    QCOMPARE(locales.at(0).language(), QLocale::Spanish);
    QCOMPARE(locales.at(1).language(), QLocale::English);
    QCOMPARE(locales.at(2).language(), QLocale::French);

    // Support is decided by language, as in the lookup, so a regional variant counts.
    QVERIFY(AppLocalizations::isSupported(QLocale("es_MX")));
    QVERIFY(AppLocalizations::isSupported(QLocale("fr_CA")));
    QVERIFY(!AppLocalizations::isSupported(QLocale("de")));
    // Texts can still be looked up for this locale through the fallback, but isSupported() reports
    // only a real match.
    QVERIFY(!AppLocalizations::isSupported(QLocale::c()));

    // The code is the bare language, without the territory.
    QCOMPARE(AppLocalizations(QLocale("es_MX")).languageCode(), QString("es"));
    QCOMPARE(AppLocalizations(QLocale("fr")).locale(), QLocale("fr"));
}

// No GUI application is created, so the test runs without a display; QPoint comes from Qt Core.
QTEST_GUILESS_MAIN(AppLocalizationsTest)
#include "app_localizations_test.moc"
