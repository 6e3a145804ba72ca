/*
 * Builds a tile with an icon beside two stacked lines of text, then fills it separately. The
 * constructor sets up layout, fonts and colours with empty content, and setFigure writes the icon,
 * both texts and the spoken words together, so they describe the same figure. The icon's starting
 * colour lasts only until the first setFigure.
 */
#include "views/widgets/window_metric_tile.h"

#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

BoxStyle metricStyle(const Palette &palette)
{
    BoxStyle style;
    style.fill = palette.pageBackground;
    style.border = palette.outline;
    style.radius = 16;
    return style;
}

} // namespace

WindowMetricTile::WindowMetricTile(const Theme &theme, int index, QWidget *parent)
    : RoundedBox(metricStyle(theme.palette()), parent)
{
    const Palette &palette = theme.palette();
    // The inner labels have the same object names in each tile, so finding one tile's label has to
    // start from that tile.
    setObjectName(QStringLiteral("windowMetric%1").arg(index));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_icon = new MaterialIcon(theme, QString(), 22, palette.secondaryText);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_value = new ElidedLabel(QString(), theme.font(Theme::titleMedium, QFont::ExtraBold),
                              palette.text, 2);
    m_value->setObjectName(QStringLiteral("metricValue"));
    m_label = new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                              palette.secondaryText, 2);
    m_label->setObjectName(QStringLiteral("metricLabel"));
    // Equal stretches above and below keep the two lines centred when the tile is taller than they
    // need.
    column->addStretch(1);
    column->addWidget(m_value);
    column->addWidget(m_label);
    column->addStretch(1);
    row->addLayout(column, 1);
}

void WindowMetricTile::setFigure(const QString &icon, const QColor &accent, const QString &value,
                                 const QString &label, const QString &spoken)
{
    m_icon->setName(icon);
    m_icon->setColor(accent);
    m_value->setText(value);
    m_label->setText(label);
    // Must follow the setText on m_label, because the label is read back from there.
    setAccessibleValue(m_value, m_label->text(), spoken);
}
