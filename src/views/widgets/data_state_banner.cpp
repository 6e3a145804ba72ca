/*
 * Builds a tinted notice box with an icon and a text label, and switches it between three kinds of
 * notice. The constructor sets up the stale look, and showState later restyles only what differs
 * from the kind and text already held. One accent colour per kind drives the box fill, the border
 * and the icon alike.
 */
#include "views/widgets/data_state_banner.h"

#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QHBoxLayout>

namespace {

QColor tinted(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

BoxStyle bannerStyle(const QColor &accent)
{
    // Alpha 0x24 is 36 of 255, about 14 % opacity for the fill; 0x8C is 140, about 55 %, so the
    // border stands out from it.
    BoxStyle style;
    style.fill = tinted(accent, 0x24);
    style.border = tinted(accent, 0x8C);
    style.borderWidth = 1.5;
    style.radius = 14;
    return style;
}

} // namespace

DataStateBanner::DataStateBanner(const Theme &theme, QWidget *parent)
    : RoundedBox(bannerStyle(theme.palette().red), parent)
    , m_theme(theme)
    , m_icon(new MaterialIcon(theme, QStringLiteral("sensors_off"), 24, theme.palette().red))
    , m_label(new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::DemiBold),
                              theme.palette().text, 3))
{
    m_label->setLineHeight(Theme::titleSmall.lineHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
    setAccessibleName(QString());
}

void DataStateBanner::showState(Kind kind, const QString &text, const QString &accessibleName)
{
    // m_kind starts as stale, the look the constructor built, so a first call with stale has
    // nothing to restyle.
    if (kind != m_kind) {
        m_kind = kind;
        const Palette &palette = m_theme.palette();
        const QColor accent = kind == Kind::stale       ? palette.red
                              : kind == Kind::replay ? palette.cyanText
                                                     : palette.primary;
        setBoxStyle(bannerStyle(accent));
        m_icon->setName(kind == Kind::stale        ? QStringLiteral("sensors_off")
                        : kind == Kind::replay     ? QStringLiteral("history")
                                                   : QStringLiteral("science"));
        m_icon->setColor(accent);
    }
    if (m_label->text() != text) {
        m_label->setText(text);
        setAccessibleName(text);
    }
    // Runs on every call, since accessibleName can change with the language while the text stays
    // the same.
    setAccessibleValue(m_label, accessibleName, text);
}

QString DataStateBanner::text() const
{
    return m_label->text();
}
