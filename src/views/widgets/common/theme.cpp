/*
 * Defines the day and night colours, picks between them by the clock and carries a running widget
 * tree from one to the other. Theme::setMode() saves the outgoing palette before it replaces the
 * current one, so it has to run before announceThemeChange(), which is handed both. That call
 * walks the tree and sends each widget a ThemeChangeEvent, whose translated() maps a copied colour
 * to the same role in the new palette.
 */
#include "views/widgets/common/theme.h"

#include "core/settings/app_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <span>
#include <cmath>
#include <utility>

QColor Palette::textTone(const QColor &accent) const
{
    // rgb() drops the alpha, so a translucent accent still finds its tone, which comes back
    // opaque; a colour that matches no accent keeps its own alpha.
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

Palette Palette::light()
{
    return Palette{};
}

Palette Palette::dark()
{
    // Starts from the day values, so whatever is not assigned below, such as the four accents,
    // stays the same at night.
    Palette p;
    p.primary = QColor::fromRgba(0xFF8AB4F8);
    p.text = QColor::fromRgba(0xFFE6EAF0);
    p.secondaryText = QColor::fromRgba(0xFFA3ADBB);
    p.outline = QColor::fromRgba(0xFF2E3846);
    p.pageBackground = QColor::fromRgba(0xFF0E131A);
    p.surface = QColor::fromRgba(0xFF1A212B);
    p.shadow = QColor::fromRgba(0x40000000);
    p.onPrimary = QColor::fromRgba(0xFF0A1A33);
    // translated() swaps series colours by index, so this order has to match the day palette.
    p.sensorSeries = {QColor::fromRgba(0xFF8AB4F8), QColor::fromRgba(0xFF4FD0F5),
                      QColor::fromRgba(0xFFA996FB), QColor::fromRgba(0xFFF07DC4),
                      QColor::fromRgba(0xFFD9B441)};
    p.orangeText = QColor::fromRgba(0xFFFFAE42);
    p.greenText = QColor::fromRgba(0xFF3DDBAA);
    p.redText = QColor::fromRgba(0xFFFF7D75);
    p.cyanText = QColor::fromRgba(0xFF4FD0F5);
    p.amber = QColor::fromRgba(0xFFF5A524);
    return p;
}

ThemeMode themeModeFor(ThemeChoice choice, QTime localTime)
{
    switch (choice) {
    case ThemeChoice::light:
        return ThemeMode::light;
    case ThemeChoice::dark:
        return ThemeMode::dark;
    case ThemeChoice::followTimeOfDay:
        break;
    }
    // An unknown time (never expected from the clock) keeps the day palette.
    if (!localTime.isValid())
        return ThemeMode::light;
    const int hour = localTime.hour();
    // The night runs across midnight, hence the "or": hours 20 and 6 give dark, hour 7 gives
    // light.
    return hour >= nightStartHour || hour < dayStartHour ? ThemeMode::dark : ThemeMode::light;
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
    // Lighter over darker makes the argument order irrelevant, and 0.05 keeps the divisor above
    // zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blendOver(const QColor &color, int alpha, const QColor &background)
{
    // The alpha of both colours is ignored and the result is opaque. At alpha 14 a black channel
    // over white gives 255 * (1 - 14 / 255) = 241.
    const qreal a = alpha / 255.0;
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1.0 - a)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

Theme::Theme(LoadedFonts fonts, ThemeMode mode)
    : m_palette(mode == ThemeMode::dark ? Palette::dark() : Palette::light())
    , m_fonts(std::move(fonts))
    , m_mode(mode)
{ }

void Theme::setMode(ThemeMode mode)
{
    // Copied first, because m_palette is overwritten where it stands; references handed out by
    // palette() stay valid and then see the new colours.
    m_previousPalette = m_palette;
    m_mode = mode;
    m_palette = mode == ThemeMode::dark ? Palette::dark() : Palette::light();
}

// Keeps references, not copies, so both palettes must outlive the event.
ThemeChangeEvent::ThemeChangeEvent(const Palette &from, const Palette &to)
    : QEvent(eventType())
    , m_from(from)
    , m_to(to)
{ }

QEvent::Type ThemeChangeEvent::eventType()
{
    // Registered once per process; a constant, not state.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QColor ThemeChangeEvent::translated(const QColor &color, ColorUse use) const
{
    // An unset colour reads as black and would otherwise come back as a valid colour through the
    // shadow role.
    if (!color.isValid())
        return color;
    // Where two roles share a colour in one palette (the white of the surface and of text on the
    // primary colour; cyan and a chart series), how the colour is used decides which role it is.
    using Role = QColor Palette::*;
    // The first match wins, so the order settles ties: day white as foreground is found as
    // onPrimary and becomes 0A1A33 at night, while as a fill it is found as surface and becomes
    // 1A212B.
    static constexpr Role textRoles[] = {
        &Palette::text,       &Palette::secondaryText, &Palette::primary, &Palette::onPrimary,
        &Palette::orangeText, &Palette::greenText,     &Palette::redText, &Palette::cyanText,
        &Palette::amber,      &Palette::orange,        &Palette::green,   &Palette::red,
        &Palette::cyan,       &Palette::outline,       &Palette::pageBackground,
        &Palette::surface,    &Palette::shadow};
    static constexpr Role fillRoles[] = {
        &Palette::surface,    &Palette::pageBackground, &Palette::outline,  &Palette::shadow,
        &Palette::primary,    &Palette::orange,         &Palette::green,    &Palette::red,
        &Palette::cyan,       &Palette::amber,          &Palette::text,     &Palette::secondaryText,
        &Palette::onPrimary,  &Palette::orangeText,     &Palette::greenText, &Palette::redText,
        &Palette::cyanText};
    const auto seriesMatch = [&](bool keepAlpha) -> std::optional<QColor> {
        for (std::size_t i = 0; i < m_from.sensorSeries.size(); ++i) {
            if (m_from.sensorSeries[i].rgb() == color.rgb()) {
                QColor result = m_to.sensorSeries[i];
                if (keepAlpha)
                    result.setAlpha(color.alpha());
                return result;
            }
        }
        return std::nullopt;
    };
    // Tried before the roles, since night 4FD0F5 is both cyanText and the second series colour: as
    // a series it goes to 00A6D6, as foreground to 007799.
    if (use == ColorUse::series) {
        if (const std::optional<QColor> series = seriesMatch(true))
            return *series;
    }
    const std::span<const Role> roles = use == ColorUse::fill ? std::span<const Role>(fillRoles)
                                                               : std::span<const Role>(textRoles);
    for (const Role role : roles) {
        // An exact match takes the new role's alpha too: the day shadow at alpha 13 becomes the
        // night shadow at alpha 64.
        if ((m_from.*role).rgba() == color.rgba())
            return m_to.*role;
    }
    for (const Role role : roles) {
        // Here the alpha is the widget's own: primary faded to alpha 40 becomes the new primary at
        // alpha 40.
        if ((m_from.*role).rgb() == color.rgb()) {
            QColor result = m_to.*role;
            result.setAlpha(color.alpha());
            return result;
        }
    }
    return seriesMatch(true).value_or(color);
}

namespace {

void announce(QWidget *root, const ThemeChangeEvent &prototype)
{
    // Children first, taken before any of them runs: a handler may add or remove widgets.
    QList<QPointer<QWidget>> children;
    for (QObject *child : root->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            children << widget;
    }
    for (const QPointer<QWidget> &child : std::as_const(children)) {
        if (child)
            announce(child, prototype);
    }
    // A style sheet fixes the widget's palette when it is polished, from the application
    // palette of that moment: polished again, it takes the new one.
    if (!root->styleSheet().isEmpty()) {
        root->style()->unpolish(root);
        root->style()->polish(root);
    }
    // Built anew for each widget, so the accepted state one handler leaves does not reach the
    // next. The widget must survive its handler, because update() follows.
    ThemeChangeEvent event(prototype.from(), prototype.to());
    QCoreApplication::sendEvent(root, &event);
    root->update();
}

} // namespace

void announceThemeChange(QWidget *root, const Palette &from, const Palette &to)
{
    if (root)
        announce(root, ThemeChangeEvent(from, to));
}

QFont Theme::font(const TextStyle &style) const
{
    return font(style, style.weight);
}

QFont Theme::font(const TextStyle &style, QFont::Weight weight) const
{
    QFont result;
    if (!m_fonts.textFamily.isEmpty())
        result.setFamilies({m_fonts.textFamily});
    // The style's line height has no place in a QFont and must be applied by whoever lays out the
    // text.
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
