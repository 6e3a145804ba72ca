#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

// Named parameters of a lookup, in the caller's order: replacements are applied one after another,
// so the order is part of the result (a QVariantMap would sort it by name).
using TextParams = QList<std::pair<QString, QVariant>>;

// Text lookup by catalog key for one locale. An immutable value: cheap to create, so callers build
// one whenever they compose a message.
class AppLocalizations final
{
public:
    explicit AppLocalizations(const QLocale &locale);

    QLocale locale() const { return m_locale; }

    // The locale's language code as QLocale reports it ("es", "en", "fr", ...).
    QString languageCode() const;

    // The display text of `key` in this locale's language, falling back to Spanish and then to the
    // key itself, so a lookup never fails. Every `{name}` of each entry of `params` is then
    // replaced by the entry's value, entry by entry in the given order. A placeholder without a
    // parameter stays as written, as does one whose parameter holds an empty QVariant.
    QString text(const QString &key, const TextParams &params = {}) const;

    // Name of the language with code `languageCode` ("es", "en", "fr") in this locale's language.
    QString languageName(const QString &languageCode) const;

    // Sensor labels; `seated` picks the seated (true) or supine (false) wording, `index` is the
    // 0-based sensor index 0..5 (5 is the ambient reference).
    QString ntcShortLabel(bool seated, int index) const;
    QString ntcFullLabel(bool seated, int index) const;

    // The supported locales, in the order the language selector lists them: es, en, fr. Only their
    // language matters; any country or script of the same language reads the same table.
    static QList<QLocale> supportedLocales();

    // True when the locale's language code is one of es, en, fr (script and country ignored). Any
    // other language still gets texts: the Spanish ones.
    static bool isSupported(const QLocale &locale);

private:
    QLocale m_locale;
};
