/*
 * Picks a compiled-in table by exact, case-sensitive language code; "ES" or "es_MX" yields an
 * empty span.
 */
#include "core/localization/catalog.h"

std::span<const CatalogEntry> catalogTable(QStringView languageCode)
{
    if (languageCode == u"es")
        return spanishCatalog();
    if (languageCode == u"en")
        return englishCatalog();
    if (languageCode == u"fr")
        return frenchCatalog();
    return {};
}
