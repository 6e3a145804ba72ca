#pragma once

#include "views/widgets/common/theme.h"

#include <QString>
#include <QStringList>

// Where the loader looks for the fonts. The defaults are the production places; tests point them
// at missing files to see the fallbacks.
struct FontSources
{
    QString textFamily = QStringLiteral("Inter");
    // Tried in order; the first one that loads and names a family wins.
    QStringList iconFontFiles = {QStringLiteral(":/fonts/material-icons-round.woff2")};
    // Installed families used when no icon file loads (the regular style of the same icon set).
    QStringList iconFallbackFamilies = {QStringLiteral("Material Icons Round"),
                                        QStringLiteral("Material Icons")};
};

// Finds the typeface and the icon font at run time. Never fails: without Inter the text uses the
// platform's default sans serif, and without any icon font the icons stay blank. Needs a
// QGuiApplication.
LoadedFonts loadFonts(const FontSources &sources = {});
