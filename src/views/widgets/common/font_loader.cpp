/*
 * Picks the text and icon families and returns them as one value. The installed families are read
 * once, before the icon files are registered, and both the text check and the icon fallback search
 * that list.
 */
#include "views/widgets/common/font_loader.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

QString defaultSansSerif()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

LoadedFonts loadFonts(const FontSources &sources)
{
    LoadedFonts fonts;
    const QStringList families = QFontDatabase::families();

    if (families.contains(sources.textFamily, Qt::CaseInsensitive)) {
        fonts.textFamily = sources.textFamily;
        fonts.interAvailable = true;
    } else {
        fonts.textFamily = defaultSansSerif();
    }

    for (const QString &file : sources.iconFontFiles) {
        const int id = QFontDatabase::addApplicationFont(file);
        // A negative id means the file did not load, so the next one is tried.
        if (id < 0)
            continue;
        const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
        if (!loaded.isEmpty()) {
            fonts.iconFamily = loaded.first();
            fonts.roundedIcons =
                fonts.iconFamily.contains(QStringLiteral("Round"), Qt::CaseInsensitive);
            return fonts;
        }
    }
    // Reached only when no file gave a family; with no match here either, iconFamily keeps its
    // default.
    for (const QString &family : sources.iconFallbackFamilies) {
        if (families.contains(family, Qt::CaseInsensitive)) {
            fonts.iconFamily = family;
            fonts.roundedIcons = family.contains(QStringLiteral("Round"), Qt::CaseInsensitive);
            break;
        }
    }
    return fonts;
}
