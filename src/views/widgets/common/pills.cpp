/*
 * Paints a rounded pill holding an icon and a text, and builds a link-status chip and a
 * data-source badge on top of it. A status or a flag goes through a look function that picks icon,
 * text and colour, and the result goes to InfoPill::set, which stores it and asks for the relayout
 * and repaint it needs. Painting reads the stored values and the theme, which is held by reference
 * and so must outlive the pill. A theme change arrives as an event and remaps the stored colour in
 * place.
 */
#include "views/widgets/common/pills.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/material_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

InfoPill::InfoPill(const Theme &theme, const QString &icon, const QString &label,
                   const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_icon(icon)
    , m_label(label)
    , m_color(color)
{
    // The size hints and the painting both measure with font(), so this font decides the pill's
    // width as well as its look.
    setFont(theme.font(Theme::labelMedium, QFont::ExtraBold));
    // Maximum makes the size hint the upper limit: a layout may squeeze the pill down to its
    // minimum hint but does not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void InfoPill::set(const QString &icon, const QString &label, const QColor &color)
{
    if (icon == m_icon && label == m_label && color == m_color)
        return;
    // Compared before m_label is overwritten. The icon has a fixed slot and the colour takes no
    // room, so a new label alone calls for a new layout.
    const bool resized = label != m_label;
    m_icon = icon;
    m_label = label;
    m_color = color;
    setAccessibleName(label);
    if (resized)
        updateGeometry();
    update();
}

QSize InfoPill::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_label);
    // Rounded up, since cutting the fraction off could leave the text too narrow and elide it. A
    // text 50.3 wide gives 24 + 16 + 7 + 51 = 98, before the shadow margins.
    const int width = 2 * horizontalPadding + iconSize + iconGap + int(std::ceil(text));
    return {width + pillShadowMargins.left() + pillShadowMargins.right(),
            boxHeight + pillShadowMargins.top() + pillShadowMargins.bottom()};
}

QSize InfoPill::minimumSizeHint() const
{
    // Room for the icon and its padding alone, 24 + 16 = 40 plus the shadow; the text may vanish
    // entirely.
    return {2 * horizontalPadding + iconSize + pillShadowMargins.left() + pillShadowMargins.right(),
            sizeHint().height()};
}

void InfoPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(pillShadowMargins));
    paintBox(painter, box, outlinedSurfaceStyle(m_theme.palette(), 999, true, pillShadowMargins));

    const qreal iconLeft = box.left() + horizontalPadding;
    const QRectF iconRect(iconLeft, box.center().y() - iconSize / 2.0, iconSize, iconSize);
    paintMaterialIcon(painter, m_theme, iconRect, m_icon, iconSize, m_color);

    const qreal textLeft = iconRect.right() + iconGap;
    // Clamped because a squeezed pill has no room left: in a box 40 wide the text would start at
    // 35 and have to end at 28, which is -7.
    const qreal textWidth = std::max<qreal>(0, box.right() - horizontalPadding - textLeft);
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    painter.setPen(textColor());
    // The small extra widths absorb rounding, so that a text that just fits is not given an
    // ellipsis.
    painter.drawText(QRectF(textLeft, box.top(), textWidth + 1, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_label, Qt::ElideRight, textWidth + 0.5));
}

// The error look stands after the switch, so it also serves a value outside the listed
// enumerators.
PillLook connectionChipLook(Esp32ConnectionStatus status, const Palette &palette)
{
    switch (status) {
    case Esp32ConnectionStatus::connecting:
        return {QStringLiteral("sync"), QStringLiteral("connecting"), palette.orange};
    case Esp32ConnectionStatus::connected:
        return {QStringLiteral("sensors"), QStringLiteral("connected"),
                palette.green};
    case Esp32ConnectionStatus::disconnected:
        return {QStringLiteral("wifi_off"), QStringLiteral("disconnected"),
                palette.secondaryText};
    case Esp32ConnectionStatus::error:
        break;
    }
    return {QStringLiteral("error_outline"), QStringLiteral("error"), palette.red};
}

PillLook sourceBadgeLook(bool isSimulated, const Palette &palette)
{
    if (isSimulated)
        return {QStringLiteral("auto_awesome"), QStringLiteral("SIM"),
                palette.orange};
    return {QStringLiteral("memory"), QStringLiteral("ESP32"), palette.green};
}

ConnectionChip::ConnectionChip(const Theme &theme, Esp32ConnectionStatus status,
                               const AppLocalizations &l10n, QWidget *parent)
    : InfoPill(theme, QString(), QString(), QColor(), parent)
    , m_status(status)
{
    // The base starts with empty texts and an invalid colour; this call fills in the first real
    // look.
    setStatus(status, l10n);
}

// There is no early return for an equal status: the label is translated at the time of the call,
// so calling again with the same status after a language change updates the text. InfoPill::set
// drops the call if nothing differs.
void ConnectionChip::setStatus(Esp32ConnectionStatus status, const AppLocalizations &l10n)
{
    m_status = status;
    const PillLook look = connectionChipLook(status, this->theme().palette());
    set(look.icon, l10n.text(look.text), look.color);
}

SourceBadge::SourceBadge(const Theme &theme, bool isSimulated, QWidget *parent)
    : InfoPill(theme, QString(), QString(), QColor(), parent)
    , m_isSimulated(isSimulated)
{
    // The parameter `theme` hides the accessor of the same name here, hence `this->`.
    const PillLook look = sourceBadgeLook(isSimulated, this->theme().palette());
    set(look.icon, look.text, look.color);
}

void SourceBadge::setSimulated(bool isSimulated)
{
    m_isSimulated = isSimulated;
    const PillLook look = sourceBadgeLook(isSimulated, this->theme().palette());
    set(look.icon, look.text, look.color);
}

bool InfoPill::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        // The text tone is derived from m_color at each paint, so it follows without being stored.
        // Colours do not affect the size, so a repaint is enough.
        m_color = change->translated(m_color);
        update();
        return true;
    }
    return QWidget::event(event);
}
