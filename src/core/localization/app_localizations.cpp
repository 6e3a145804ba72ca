#include "core/localization/app_localizations.h"

#include "core/localization/catalog.h"

#include <QDebug>
#include <QHash>
#include <optional>

namespace {

using CatalogIndex = QHash<QStringView, QStringView>;

CatalogIndex buildIndex(std::span<const CatalogEntry> table)
{
    CatalogIndex index;
    index.reserve(qsizetype(table.size()));
    for (const CatalogEntry &entry : table)
        index.insert(entry.key, entry.text);
    return index;
}

// The tables are constants; their indexes are built once, on first use, and only read afterwards.
const CatalogIndex &spanishIndex()
{
    static const CatalogIndex index = buildIndex(spanishCatalog());
    return index;
}

const CatalogIndex &englishIndex()
{
    static const CatalogIndex index = buildIndex(englishCatalog());
    return index;
}

const CatalogIndex &frenchIndex()
{
    static const CatalogIndex index = buildIndex(frenchCatalog());
    return index;
}

// Only the language counts: script and country are ignored, so es_MX reads the Spanish table.
const CatalogIndex *indexForLanguage(QLocale::Language language)
{
    switch (language) {
    case QLocale::Spanish:
        return &spanishIndex();
    case QLocale::English:
        return &englishIndex();
    case QLocale::French:
        return &frenchIndex();
    default:
        return nullptr;
    }
}

std::optional<QStringView> find(const CatalogIndex *index, const QString &key)
{
    if (index == nullptr)
        return std::nullopt;
    const auto it = index->constFind(QStringView(key));
    if (it == index->constEnd())
        return std::nullopt;
    return *it;
}

// A value's text form: text unchanged, numbers in plain decimal without grouping (QVariant never
// applies locale formatting). A value Qt cannot turn into text is written in its debug form, or
// by its type name, so that it shows up rather than vanishing; an empty QVariant is no value.
std::optional<QString> parameterText(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.canConvert<QString>())
        return value.toString();
    QMetaType type = value.metaType(); // debugStream() is not const in Qt 6.4
    if (!type.hasRegisteredDebugStreamOperator())
        return QString::fromLatin1(type.name());
    QString debugText;
    QDebug stream(&debugText);
    stream.noquote().nospace();
    type.debugStream(stream, value.constData());
    return debugText;
}

QString sensorKey(bool seated, QLatin1StringView kind, int index)
{
    return (seated ? QStringLiteral("seated") : QStringLiteral("supine")) + kind
           + QString::number(index + 1);
}

} // namespace

AppLocalizations::AppLocalizations(const QLocale &locale)
    : m_locale(locale)
{
}

QString AppLocalizations::languageCode() const
{
    return QLocale::languageToCode(m_locale.language());
}

QString AppLocalizations::text(const QString &key, const TextParams &params) const
{
    std::optional<QStringView> found = find(indexForLanguage(m_locale.language()), key);
    if (!found)
        found = find(&spanishIndex(), key);
    QString result = found ? found->toString() : key;

    // Each replacement works on the result of the previous one, so a value that contains a later
    // parameter's placeholder has it replaced too.
    for (const auto &[name, value] : params) {
        const std::optional<QString> replacement = parameterText(value);
        if (!replacement)
            continue;
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), *replacement);
    }
    return result;
}

QString AppLocalizations::languageName(const QString &languageCode) const
{
    return text(QStringLiteral("language_") + languageCode);
}

QString AppLocalizations::ntcShortLabel(bool seated, int index) const
{
    return text(sensorKey(seated, QLatin1StringView("_ntc_short_"), index));
}

QString AppLocalizations::ntcFullLabel(bool seated, int index) const
{
    return text(sensorKey(seated, QLatin1StringView("_ntc_full_"), index));
}

QList<QLocale> AppLocalizations::supportedLocales()
{
    return {QLocale(QLocale::Spanish), QLocale(QLocale::English), QLocale(QLocale::French)};
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    return indexForLanguage(locale.language()) != nullptr;
}
