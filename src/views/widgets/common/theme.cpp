#include "views/widgets/common/theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

QColor Palette::textTone(const QColor &accent) const
{
    const QRgb rgb = accent.rgb();
    if (rgb == orange.rgb())
        return orangeText;
    if (rgb == green.rgb())
        return greenText;
    if (rgb == red.rgb())
        return redText;
    if (rgb == cyan.rgb())
        return cyanText;
    return accent;
}

qreal relativeLuminance(const QColor &color)
{
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
        0.0722 * channel(color.blueF());
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blendOver(const QColor &color, int alpha, const QColor &background)
{
    const qreal a = alpha / 255.0;
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1.0 - a)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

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
