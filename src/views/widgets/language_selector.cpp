/*
 * Shows the current language on a hand-painted button and offers the supported ones in a popup
 * menu. refresh sets the button's text and builds the menu, refilling it when the language
 * differs; before its first call a click does nothing. Choosing a row only emits localeSelected,
 * and the button changes once refresh is called with the new locale. The menu's private style
 * takes its icon geometry from LanguageSelector, so the measured and the painted rows agree.
 */
#include "views/widgets/language_selector.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace {

// sizeHint, minimumSizeHint and paintEvent add up the same widths, so a change to the spacing has
// to be made in all three.
constexpr int selectorPadding = 14;
constexpr int selectorIconSize = 20;
constexpr int selectorArrowSize = 24;

// Keeps the language and drops the territory: de_DE and de_AT both give "de". The menu's mark and
// the rebuild test therefore treat regional variants as one language.
QString languageCode(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language());
}

QString selectorText(const QLocale &locale, const AppLocalizations &l10n)
{
    return l10n.text(QStringLiteral("language")) + QStringLiteral(": ")
           + l10n.languageName(languageCode(locale));
}

// Lays out and paints the language menu's rows: an 18 px check icon (blank on the other rows, so
// the names stay aligned), an 8 px gap, then the language name. A style rather than a style sheet,
// because a style sheet leaves the icon size and the gap to the platform style.
class LanguageMenuStyle final : public QProxyStyle
{
public:
    // `palette` is the theme's own, which changes in place with the theme; it outlives the menu.
    explicit LanguageMenuStyle(const Palette &palette)
        : m_palette(palette)
    {}

    static constexpr int verticalPadding = 14;
    static constexpr int rightPadding = 28;
    static constexpr int menuVerticalMargin = 6;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // With no horizontal margin the rows, and so their highlight, reach right up to the
        // one-pixel frame. Metrics not listed here come from the base style.
        switch (metric) {
        case PM_MenuVMargin:
            return menuVerticalMargin;
        case PM_MenuHMargin:
            return 0;
        case PM_MenuPanelWidth:
            return 1;
        case PM_SmallIconSize:
            return LanguageSelector::menuIconSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // The cast yields null when the option is not a menu item's. Such options, and items like
        // separators, are left to the base style.
        if (type != CT_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QFontMetrics metrics(item->font);
        const int text = metrics.horizontalAdvance(item->text);
        // The size passed in is ignored and the row measured afresh. QRect::right() is the last
        // pixel inside the rectangle, so + 1 gives the edge after the icon. A font 20 pixels high
        // gives a row of max(18, 20) + 2 * 14 = 48 pixels.
        const int width = LanguageSelector::menuIconRect(QRect(0, 0, 1, 1)).right() + 1
                          + LanguageSelector::menuIconGap + text + rightPadding;
        const int height
            = std::max(LanguageSelector::menuIconSize, metrics.height()) + 2 * verticalPadding;
        return {width, height};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelMenu || element == PE_FrameMenu) {
            painter->save();
            painter->setPen(QPen(m_palette.outline, 1));
            // The frame is drawn without a fill, as a filled one could cover the rows. The
            // half-pixel inset centres the one-pixel line on the pixels at the edge instead of
            // between them.
            painter->setBrush(element == PE_PanelMenu ? QBrush(m_palette.surface) : QBrush());
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(item->rect, m_palette.surface);
        if ((item->state & State_Selected) && (item->state & State_Enabled)) {
            QColor hover = m_palette.primary;
            // On a dark surface the highlight needs more colour to stand out: about 19 % opacity
            // instead of 8 %.
            hover.setAlpha(m_palette.surface.lightness() < 128 ? 48 : 20);
            painter->fillRect(item->rect, hover);
        }
        const QRect icon = LanguageSelector::menuIconRect(item->rect);
        item->icon.paint(painter, icon);
        // Runs from the gap after the icon to the row's last pixel. With icon.right() at 33, a gap
        // of 8 and the row ending at pixel 199, the text starts at 42 and is 158 wide, so it ends
        // at 199 too.
        const QRect text(icon.right() + 1 + LanguageSelector::menuIconGap, item->rect.top(),
                         item->rect.right() - icon.right() - LanguageSelector::menuIconGap,
                         item->rect.height());
        painter->setFont(item->font);
        painter->setPen(m_palette.text);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text);
        painter->restore();
    }

private:
    const Palette &m_palette;
};

} // namespace

LanguageSelector::LanguageSelector(const Theme &theme, QWidget *parent)
    : SelectorButton(parent)
    , m_theme(theme)
{
    setFont(theme.font(Theme::labelLarge, QFont::Bold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &LanguageSelector::openMenu);
}

void LanguageSelector::refresh(const QLocale &locale, const AppLocalizations &l10n)
{
    m_locale = locale;
    setText(selectorText(locale, l10n));
    setToolTip(l10n.text(QStringLiteral("language")));
    setSpokenName(text());

    // The menu is rebuilt only when the language changes, never under an open menu otherwise.
    if (m_menu && m_menu->property("language").toString() == languageCode(locale))
        return;
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setFont(m_theme.font(Theme::bodyLarge));
        auto *style = new LanguageMenuStyle(m_theme.palette());
        // QWidget::setStyle does not take ownership, so the style is made a child of the menu and
        // is deleted with it.
        style->setParent(m_menu);
        m_menu->setStyle(style);
    }
    // Deletes the old actions, which the menu owns, and their connections with them. The property
    // set next records the language the rows were built for, which the early return above
    // compares.
    m_menu->clear();
    m_menu->setProperty("language", languageCode(locale));
    for (const QLocale &supported : AppLocalizations::supportedLocales()) {
        const QString code = languageCode(supported);
        const bool current = code == languageCode(locale);
        QAction *action = m_menu->addAction(l10n.languageName(code));
        action->setData(code);
        // The current language is marked by its icon and the "current" property, not by a check
        // state: the menu's style paints only icon and text, and openMenu looks for the property.
        action->setCheckable(false);
        action->setIcon(
            current ? materialIcon(m_theme, QStringLiteral("check"), m_theme.palette().primary)
                    : materialIcon(m_theme, QString(), Qt::transparent));
        // Overrides the application-wide setting that hides icons in menus; without it the mark
        // could be missing on some platforms.
        action->setIconVisibleInMenu(true);
        action->setProperty("current", current);
        connect(action, &QAction::triggered, this,
                [this, code] { emit localeSelected(QLocale(code)); });
    }
}

void LanguageSelector::openMenu()
{
    if (!m_menu)
        return;
    QAction *current = nullptr;
    for (QAction *action : m_menu->actions()) {
        if (action->property("current").toBool())
            current = action;
    }
    m_menu->setActiveAction(current);
    // The null action makes the menu's top left corner, not one of its rows, go to the button's
    // bottom left. popup returns at once, so the current row can be made active again while the
    // menu is open.
    m_menu->popup(mapToGlobal(QPoint(0, height())), nullptr);
    if (current)
        m_menu->setActiveAction(current);
}

// Used for measuring and painting rows alike. The icon is centred vertically: in a row 46 pixels
// high, an 18-pixel icon has 14 pixels above it.
QRect LanguageSelector::menuIconRect(const QRect &itemRect)
{
    return {itemRect.left() + menuLeftPadding,
            itemRect.top() + (itemRect.height() - menuIconSize) / 2, menuIconSize, menuIconSize};
}

QSize LanguageSelector::sizeHint() const
{
    // Rounding up keeps a fractional text width from being cut short. A label of 91.3 pixels, if
    // below the cap, gives 28 + 20 + 8 + 92 + 4 + 24 = 176.
    const qreal label
        = std::min<qreal>(maxLabelWidth, QFontMetricsF(font()).horizontalAdvance(text()));
    const int width = 2 * selectorPadding + selectorIconSize + 8 + int(std::ceil(label)) + 4
                      + selectorArrowSize;
    return {width, boxHeight};
}

QSize LanguageSelector::minimumSizeHint() const
{
    // The same sum without the label, 84 pixels: both icons still fit and the text has no room
    // left.
    return {2 * selectorPadding + selectorIconSize + 8 + 4 + selectorArrowSize, boxHeight};
}

void LanguageSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Palette &palette = m_theme.palette();
    BoxStyle style;
    style.fill = palette.surface;
    style.border = hasFocus() ? palette.primary : palette.outline;
    style.borderWidth = hasFocus() ? 2 : 1;
    style.radius = 16;
    paintBox(painter, QRectF(rect()), style);
    if (underMouse() || isDown()) {
        QColor wash = palette.text;
        wash.setAlphaF(isDown() ? 0.08f : 0.04f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

    qreal x = selectorPadding;
    paintMaterialIcon(
        painter, m_theme,
        QRectF(x, (height() - selectorIconSize) / 2.0, selectorIconSize, selectorIconSize),
        QStringLiteral("language"), selectorIconSize, palette.primary);
    x += selectorIconSize + 8;
    // What remains between the icon and the arrow, never negative even if the button is narrower
    // than its minimum. At the hinted width of 176 this is 176 - 42 - 4 - 24 - 14 = 92, the
    // rounded-up label. The extra half pixel below keeps a text that just fits from being elided.
    const qreal labelWidth = std::max<qreal>(
        0, std::min<qreal>(maxLabelWidth, width() - x - 4 - selectorArrowSize - selectorPadding));
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    painter.setPen(palette.text);
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, labelWidth + 0.5));
    // The arrow follows the text instead of sticking to the right edge. For the 91.3-pixel label
    // it starts at 42 + 92 + 4 = 138 and ends at 162, which leaves the 14 pixels of padding.
    x += std::ceil(std::min(labelWidth, metrics.horizontalAdvance(text()))) + 4;
    paintMaterialIcon(
        painter, m_theme,
        QRectF(x, (height() - selectorArrowSize) / 2.0, selectorArrowSize, selectorArrowSize),
        QStringLiteral("arrow_drop_down"), selectorArrowSize, palette.text);
}
