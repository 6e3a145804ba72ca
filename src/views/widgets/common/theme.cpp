#include "views/widgets/common/theme.h"

#include <utility>

Theme::Theme(LoadedFonts fonts)
    : m_fonts(std::move(fonts))
{ }

QFont Theme::font(const TextStyle &style) const
{
    return font(style, style.weight);
}

QFont Theme::font(const TextStyle &style, QFont::Weight weight) const
{
    QFont result;
    if (!m_fonts.textFamily.isEmpty())
        result.setFamilies({m_fonts.textFamily});
    result.setPixelSize(style.size);
    result.setWeight(weight);
    result.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

QFont Theme::iconFont(int pixelSize) const
{
    QFont result;
    if (!m_fonts.iconFamily.isEmpty())
        result.setFamilies({m_fonts.iconFamily});
    result.setPixelSize(pixelSize);
    result.setWeight(QFont::Normal);
    // A missing glyph must not be borrowed from another font: the ligature name would be drawn
    // as plain letters.
    result.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    return result;
}
