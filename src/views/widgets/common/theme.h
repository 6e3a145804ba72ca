#pragma once

#include "core/utils/visual_mappers.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QString>
#include <QTime>
#include <array>

enum class ThemeChoice;
class QWidget;

// One entry of the type scale: size and line height in logical pixels, and the default weight.
struct TextStyle
{
    int size;
    int lineHeight;
    QFont::Weight weight;
};

// What the font loader found on this computer. The families are empty when nothing usable was
// found: text then uses the default sans serif and icons are left blank.
struct LoadedFonts
{
    QString textFamily; // "Inter", or the platform's default sans serif
    bool interAvailable = false; // the text family really is Inter
    QString iconFamily; // the rounded icon font, or the regular one as a fallback
    bool roundedIcons = false; // the icon family is the rounded style
};

// The colours that carry meaning on the dashboard, as opaque or translucent colours.
struct Palette
{
    QColor primary = QColor::fromRgba(0xFF0B4EA2);
    // The accents of the risk levels and temperature grades (core/utils/visual_mappers.h).
    QColor green = QColor::fromRgba(AccentColours::green);
    QColor orange = QColor::fromRgba(AccentColours::orange);
    QColor red = QColor::fromRgba(AccentColours::red);
    QColor cyan = QColor::fromRgba(AccentColours::cyan);
    QColor text = QColor::fromRgba(0xFF101828);
    QColor secondaryText = QColor::fromRgba(0xFF667085);
    QColor outline = QColor::fromRgba(0xFFE9EEF5);
    QColor pageBackground = QColor::fromRgba(0xFFF5F7FA);
    QColor surface = QColor::fromRgba(0xFFFFFFFF);
    QColor shadow = QColor::fromRgba(0x0D000000);
    QColor onPrimary = QColor::fromRgba(0xFFFFFFFF);
    // One colour per clinical NTC sensor (NTC1..NTC5), the same in every chart and marker. None
    // is a grading colour, so a line is never read as a temperature grade.
    std::array<QColor, 5> sensorSeries = {
        QColor::fromRgba(0xFF0B4EA2), QColor::fromRgba(0xFF00A6D6), QColor::fromRgba(0xFF7A5AF8),
        QColor::fromRgba(0xFFD6409F), QColor::fromRgba(0xFF8A6A00)};

    // Text tones of the accents. Orange, green, red and cyan are too light for text under 18 px
    // (2.0 to 3.6 : 1 on white); these darker tones of the same hues keep at least 4.5 : 1 on
    // white, on the page background and on the pale tint of their own colour (alpha 14 over
    // white, the trend tiles). The accents themselves stay for fills, dots, icons and large figures.
    QColor orangeText = QColor::fromRgba(0xFFA35F00);
    QColor greenText = QColor::fromRgba(0xFF137E5F);
    QColor redText = QColor::fromRgba(0xFFD90C00);
    QColor cyanText = QColor::fromRgba(0xFF007799);
    // The care strip's "due soon" colour, between the on-schedule green and the overdue orange.
    QColor amber = QColor::fromRgba(0xFFB54708);

    // The colour to write small text in for an accent: its text tone for the four light
    // accents, the colour itself for any other (already dark enough).
    QColor textTone(const QColor &accent) const;

    // The day palette (the values above) and its night counterpart: every colour keeps its
    // meaning, the surfaces are dark and the text light. The four accent fills are the same in
    // both, so a status colour means the same at any hour; their text tones are lighter at night
    // so that small text keeps 4.5 : 1 on the dark surfaces.
    static Palette light();
    static Palette dark();
};

// Which palette the dashboard shows.
enum class ThemeMode { light, dark };

// The palette for the stored choice at a local time of day. `followTimeOfDay` is dark from
// nightStart (20:00) up to dayStart (07:00) and light otherwise: a default for a ward whose
// lights are dimmed at night, not a clinical figure.
ThemeMode themeModeFor(ThemeChoice choice, QTime localTime);
inline constexpr int nightStartHour = 20;
inline constexpr int dayStartHour = 7;

// WCAG 2 relative luminance of an opaque colour (0 for black, 1 for white).
qreal relativeLuminance(const QColor &color);
// WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
qreal contrastRatio(const QColor &a, const QColor &b);
// `color` at `alpha` (0..255) painted over the opaque `background`.
QColor blendOver(const QColor &color, int alpha, const QColor &background);

// The theme of the dashboard (light or dark): palette, type scale and the fonts found at start.
// One value, made once by the shell and handed down to every panel; nothing reads it from a global.
class Theme final
{
public:
    // The type scale (light material design, version 3).
    static constexpr TextStyle headlineLarge {32, 40, QFont::Normal};
    static constexpr TextStyle headlineSmall {24, 32, QFont::Normal};
    static constexpr TextStyle titleLarge {22, 28, QFont::Normal};
    static constexpr TextStyle titleMedium {16, 24, QFont::Medium};
    static constexpr TextStyle titleSmall {14, 20, QFont::Medium};
    static constexpr TextStyle bodyLarge {16, 24, QFont::Normal};
    static constexpr TextStyle bodyMedium {14, 20, QFont::Normal};
    static constexpr TextStyle bodySmall {12, 16, QFont::Normal};
    static constexpr TextStyle labelLarge {14, 20, QFont::Medium};
    static constexpr TextStyle labelMedium {12, 16, QFont::Medium};
    static constexpr TextStyle labelSmall {11, 16, QFont::Medium};

    // Button shapes shared by the filled and outlined buttons.
    static constexpr int buttonHeight = 40;
    static constexpr int buttonHorizontalPadding = 24;
    static constexpr int buttonIconSize = 18;
    static constexpr int buttonIconGap = 8;
    static constexpr int buttonCornerRadius = 16;
    static constexpr int outlinedButtonMinWidth = 146;
    static constexpr int outlinedButtonMinHeight = 48;

    Theme() = default;
    explicit Theme(LoadedFonts fonts, ThemeMode mode = ThemeMode::light);

    ThemeMode mode() const { return m_mode; }
    // Changes the palette in place (the type scale and fonts stay). Widgets paint from the palette
    // they hold a reference to; those that keep colours of their own take them again when told
    // with announceThemeChange().
    void setMode(ThemeMode mode);
    // The palette before the last setMode(), so that copied colours can be mapped to the new one.
    const Palette &previousPalette() const { return m_previousPalette; }

    const Palette &palette() const { return m_palette; }
    const LoadedFonts &fonts() const { return m_fonts; }

    // The text font for a style, at the style's weight or at `weight`; letter spacing 0.
    QFont font(const TextStyle &style) const;
    QFont font(const TextStyle &style, QFont::Weight weight) const;

    // The icon font at a pixel size; its family is empty when no icon font was found.
    QFont iconFont(int pixelSize) const;
    bool hasIconFont() const { return !m_fonts.iconFamily.isEmpty(); }

private:
    Palette m_palette;
    Palette m_previousPalette;
    LoadedFonts m_fonts;
    ThemeMode m_mode = ThemeMode::light;
};

// Sent to a widget after its theme's palette changed in place. Widgets that paint from the theme
// only need a repaint; a widget that copied a colour (a label, an icon, a style sheet, a cache)
// takes it again, either from the theme or, when it only holds the colour, through translated():
// a colour of the old palette becomes the colour of the same role in the new one, with its alpha
// kept; any other colour (a risk, a pressure band) means the same in both and is kept.
class ThemeChangeEvent final : public QEvent
{
public:
    ThemeChangeEvent(const Palette &from, const Palette &to);

    static QEvent::Type eventType();

    const Palette &from() const { return m_from; }
    const Palette &to() const { return m_to; }

    // How a copied colour is used, which settles the role when two roles share a colour.
    enum class ColorUse { foreground, fill, series };
    QColor translated(const QColor &color, ColorUse use = ColorUse::foreground) const;

private:
    const Palette &m_from;
    const Palette &m_to;
};

// The theme-change event `event` is, or null.
inline const ThemeChangeEvent *asThemeChange(const QEvent *event)
{
    return event->type() == ThemeChangeEvent::eventType()
               ? static_cast<const ThemeChangeEvent *>(event)
               : nullptr;
}

// Sends the theme-change event to `root` and every widget inside it, children before their
// parents: a panel that refreshes its children from its own state then has the last word.
void announceThemeChange(QWidget *root, const Palette &from, const Palette &to);
