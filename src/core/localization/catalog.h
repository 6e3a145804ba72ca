#pragma once

// The compiled-in text tables behind AppLocalizations. Internal to the localization module; the
// catalog test reads the tables directly to check their structure.

#include <QStringView>
#include <cstddef>
#include <span>

struct CatalogEntry
{
    QStringView key;
    QStringView text;
};

// The original keys come first, unchanged and in their original order; later keys follow them.
inline constexpr std::size_t originalCatalogKeyCount = 158;

// Each table holds every catalog key once, in the same order as the others.
std::span<const CatalogEntry> spanishCatalog();
std::span<const CatalogEntry> englishCatalog();
std::span<const CatalogEntry> frenchCatalog();

// The table of a language code ("es", "en", "fr"); empty for any other code.
std::span<const CatalogEntry> catalogTable(QStringView languageCode);
