/*
 * Draws the card that shows how a reading's load is spread, as texts and split bars. The
 * constructor builds empty labels and bars once; refresh() then derives the figures from a reading
 * with loadFigures() and writes them into those widgets, so the layout is not rebuilt. Zone rows
 * and the zone table share one index, and zone names come from the posture while the shares do
 * not. A missing figure stays on the card as "--", an empty bar or the no-contact text. The bars
 * keep copies of the colours and translate them when the theme changes.
 */
#include "views/widgets/load_distribution_card.h"

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/trend_figures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <array>
#include <cmath>

// A horizontal bar split at a share: the share in one colour, the rest in another (or the
// track colour), rounded ends; an optional tick marks the even split.
class ShareBar final : public QWidget
{
public:
    // `rest` shows only while a share is set and `track` only while there is none, so passing the
    // same colour for both makes a share of 0 look like no share.
    ShareBar(QColor fill, QColor rest, QColor track, QColor tick, bool evenTick,
             QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_rest(rest)
        , m_track(track)
        , m_tick(tick)
        , m_evenTick(evenTick)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Share in % (0..100); none leaves the bar empty.
    void setShare(std::optional<double> percent)
    {
        if (percent == m_percent)
            return;
        m_percent = percent;
        // An invalid QVariant removes the dynamic property again, so without a share it reads as
        // unset instead of keeping the last number.
        setProperty("share", percent ? QVariant(*percent) : QVariant());
        update();
    }

protected:
    bool event(QEvent *event) override
    {
        // The bar holds colour values, not palette roles, so each of the four is translated when
        // the theme changes; otherwise it would go on painting the old theme's colours.
        if (const ThemeChangeEvent *change = asThemeChange(event)) {
            for (QColor *color : {&m_fill, &m_rest, &m_track, &m_tick})
                *color = change->translated(*color, ThemeChangeEvent::ColorUse::fill);
            update();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = QRectF(rect());
        const qreal radius = track.height() / 2;
        QPainterPath shape;
        shape.addRoundedRect(track, radius, radius);
        // The clip gives the fills round ends; the plain rectangles below would otherwise have
        // square corners. At the fixed height of 10 the radius is 5.
        painter.setClipPath(shape);
        painter.fillRect(track, m_percent ? m_rest : m_track);
        if (m_percent) {
            // The clamp keeps an out-of-range share inside the bar. On a bar 200 wide, 25 % fills
            // the first 50 pixels and leaves 150 in the rest colour.
            const qreal split = track.width() * std::clamp(*m_percent, 0.0, 100.0) / 100.0;
            painter.fillRect(QRectF(track.left(), track.top(), split, track.height()), m_fill);
        }
        if (m_evenTick) {
            painter.fillRect(QRectF(track.center().x() - 1, track.top(), 2, track.height()),
                             m_tick);
        }
    }

private:
    QColor m_fill;
    QColor m_rest;
    QColor m_track;
    QColor m_tick;
    bool m_evenTick;
    std::optional<double> m_percent;
};

namespace {

// Row order of the zone list: refresh() puts zones[i] into m_zones[i], so a reordering here moves
// the name, bar and percentage together.
constexpr std::array<LoadZone, loadZoneCount> zones = {LoadZone::sacral, LoadZone::leftMiddle,
                                                       LoadZone::rightMiddle, LoadZone::leftThigh,
                                                       LoadZone::rightThigh};

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString percentText(std::optional<double> percent)
{
    return (percent ? formatWholeNumber(*percent) : QStringLiteral("--")) + QStringLiteral(" %");
}

} // namespace

QString describeCentreOfPressure(const std::optional<CentreOfPressure> &centre,
                                 const AppLocalizations &l10n)
{
    if (!centre)
        return l10n.text(QStringLiteral("no_contact"));
    // Rounding comes before the side is chosen, so the words never name a side with 0 cm: 0.4
    // gives 0 and reads as centred, while -2.5 gives -3 and reads as 3 cm to the left. The key
    // carries the direction, hence the absolute value.
    const long long shift = std::llround(centre->lateralShiftCm());
    const QString lateral = shift == 0
        ? l10n.text(QStringLiteral("cop_centred"))
        : l10n.text(shift > 0 ? QStringLiteral("cop_shift_right") : QStringLiteral("cop_shift_left"),
                    {{QStringLiteral("cm"), QString::number(std::llabs(shift))}});
    const QString along = l10n.text(QStringLiteral("cop_from_sacral"),
                                    {{QStringLiteral("cm"),
                                      QString::number(std::llround(centre->fromSacralEdgeCm))}});
    return lateral + QStringLiteral(" · ") + along;
}

// Asks hotspotZoneKey() about one sample cell per zone, so the card and the hotspot texts use the
// same names. The cell numbers must stay inside their zones: if the cell layout changes, a number
// left behind would give the zone another zone's name.
QString loadZoneKey(LoadZone zone, PatientPostureMode postureMode)
{
    // A cell of each zone; the hotspot names are the one vocabulary of zones.
    switch (zone) {
    case LoadZone::sacral:
        return hotspotZoneKey(0, postureMode);
    case LoadZone::leftMiddle:
        return hotspotZoneKey(16, postureMode);
    case LoadZone::rightMiddle:
        return hotspotZoneKey(23, postureMode);
    case LoadZone::leftThigh:
        return hotspotZoneKey(40, postureMode);
    case LoadZone::rightThigh:
        return hotspotZoneKey(47, postureMode);
    }
    return QStringLiteral("zone_no_reading");
}

// Builds the widgets in their order from top to bottom with empty texts; refresh() must run before
// the card says anything. Labels and bars are made without a parent and get one from the layout
// they are added to.
LoadDistributionCard::LoadDistributionCard(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
    , m_contactPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
{
    const Palette &palette = theme.palette();
    QVBoxLayout *column = contentLayout();

    m_contactPill->setObjectName(QStringLiteral("contactPill"));
    addHeader(m_contactPill, 16);

    const auto heading = [&](const char *name) {
        auto *label = new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::Bold),
                                      palette.text, 2);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    const auto value = [&](const char *name, int lines) {
        auto *label = new ElidedLabel(QString(), theme.font(Theme::bodyMedium, QFont::DemiBold),
                                      palette.secondaryText, lines);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };

    m_balanceHeading = heading("balanceHeading");
    column->addWidget(m_balanceHeading);
    column->addSpacing(6);
    auto *sides = new QHBoxLayout;
    m_leftText = value("balanceLeft", 1);
    m_rightText = value("balanceRight", 1);
    // The right text takes only the width it wants and the left one gets the stretch, which pushes
    // the two to opposite ends above the bar.
    m_rightText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sides->addWidget(m_leftText, 1);
    sides->addWidget(m_rightText, 0, Qt::AlignRight);
    column->addLayout(sides);
    column->addSpacing(4);
    // The left share is the fill, so the bar's right part stands for the right side; the
    // surface-coloured tick shows where 50 % lies.
    m_balanceBar
        = new ShareBar(palette.primary, palette.cyan, palette.outline, palette.surface, true);
    m_balanceBar->setObjectName(QStringLiteral("balanceBar"));
    column->addWidget(m_balanceBar);
    column->addSpacing(16);

    m_centreHeading = heading("centreHeading");
    column->addWidget(m_centreHeading);
    column->addSpacing(4);
    m_centreText = value("centreText", 2);
    column->addWidget(m_centreText);
    column->addSpacing(16);

    m_zonesHeading = heading("zonesHeading");
    column->addWidget(m_zonesHeading);
    column->addSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    for (int i = 0; i < loadZoneCount; ++i) {
        ZoneRow row;
        row.name = new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                   palette.text, 1);
        row.name->setObjectName(QStringLiteral("zoneName%1").arg(i));
        // Shortened before it is cut, the full name stays readable on hover.
        row.name->setFullTextToolTip(true);
        // Rest and track are the same colour here, so the bar looks alike at 0 % and without a
        // share; the percentage beside it tells the two apart.
        row.bar = new ShareBar(palette.primary, palette.outline, palette.outline, palette.surface,
                               false);
        row.bar->setObjectName(QStringLiteral("zoneBar%1").arg(i));
        row.percent = new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::Bold),
                                      palette.secondaryText, 1);
        row.percent->setObjectName(QStringLiteral("zonePercent%1").arg(i));
        row.percent->setMinimumWidth(40);
        grid->addWidget(row.name, i, 0);
        grid->addWidget(row.bar, i, 1);
        grid->addWidget(row.percent, i, 2, Qt::AlignRight);
        m_zones.append(row);
    }
    column->addLayout(grid);
    column->addSpacing(10);
    m_bonyText = value("bonyText", 2);
    column->addWidget(m_bonyText);

    // One Tab stop for the card's figures, walked with the arrow keys in reading order.
    QList<QWidget *> figures{m_contactPill, m_leftText, m_rightText, m_centreText};
    for (const ZoneRow &row : std::as_const(m_zones))
        figures << row.percent;
    figures << m_bonyText;
    new FigureGroup(this, figures, theme);
}

// Everything is written anew on each call, so a text or bar can't keep a value from an earlier
// reading. Accessible values are read back from the labels, which is why each one is set after its
// label's text and heading. The posture only picks the zone names.
void LoadDistributionCard::refresh(const MatReading &reading, PatientPostureMode postureMode,
                                   const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    const LoadFigures figures = loadFigures(reading);

    header()->setTitle(l10n.text(QStringLiteral("load_distribution")));
    setAccessibleValue(this, l10n.text(QStringLiteral("a11y_load_figures")),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    header()->setSubtitle(l10n.text(QStringLiteral("load_subtitle")));
    if (figures.contactCells > 0) {
        m_contactPill->set(QStringLiteral("touch_app"),
                           l10n.text(QStringLiteral("contact_area_value"),
                                           {{QStringLiteral("area"),
                                             formatWholeNumber(figures.contactAreaCm2)},
                                            {QStringLiteral("cells"), figures.contactCells}}),
                           palette.primary);
    } else {
        m_contactPill->set(QStringLiteral("touch_app"), l10n.text(QStringLiteral("no_contact")),
                           palette.secondaryText);
    }
    setAccessibleValue(m_contactPill, l10n.text(QStringLiteral("a11y_contact_area")),
                       m_contactPill->label());

    m_balanceHeading->setText(l10n.text(QStringLiteral("load_balance")));
    const std::optional<LoadBalance> &balance = figures.balance;
    m_leftText->setText(l10n.text(
        QStringLiteral("balance_left"),
        {{QStringLiteral("percent"),
          balance ? formatWholeNumber(balance->leftPercent) : QStringLiteral("--")}}));
    m_rightText->setText(l10n.text(
        QStringLiteral("balance_right"),
        {{QStringLiteral("percent"),
          balance ? formatWholeNumber(balance->rightPercent) : QStringLiteral("--")}}));
    // Only the left share is handed over; with 60 % left the bar shows 60 % in the fill colour and
    // the remaining 40 % as the right side. No balance empties the bar and puts "--" in both
    // texts.
    m_balanceBar->setShare(balance ? std::optional<double>(balance->leftPercent) : std::nullopt);
    setAccessibleValue(m_leftText, m_balanceHeading->text(), m_leftText->text());
    setAccessibleValue(m_rightText, m_balanceHeading->text(), m_rightText->text());

    m_centreHeading->setText(l10n.text(QStringLiteral("centre_of_pressure")));
    m_centreText->setText(describeCentreOfPressure(figures.centre, l10n));
    setAccessibleValue(m_centreText, m_centreHeading->text(), m_centreText->text());

    m_zonesHeading->setText(l10n.text(QStringLiteral("zone_shares")));
    for (int i = 0; i < loadZoneCount; ++i) {
        const LoadZone zone = zones[static_cast<std::size_t>(i)];
        // The shares come as one set: without it every row shows "-- %" and an empty bar, but
        // keeps its name.
        const std::optional<double> share =
            figures.zones ? std::optional<double>(figures.zones->share(zone)) : std::nullopt;
        const QString key = loadZoneKey(zone, postureMode);
        const QString shortKey = shortZoneKey(key);
        const QString name = capitalized(l10n.text(key));
        const QStringList shorter
            = shortKey.isEmpty() ? QStringList() : QStringList{capitalized(l10n.text(shortKey))};
        m_zones[i].name->setText(name, shorter);
        m_zones[i].bar->setShare(share);
        m_zones[i].percent->setText(percentText(share));
        setAccessibleValue(m_zones[i].percent, m_zones[i].name->text(), m_zones[i].percent->text());
    }
    const std::optional<double> bony = figures.zones
        ? std::optional<double>(figures.zones->bonyProminencePercent)
        : std::nullopt;
    m_bonyText->setText(l10n.text(
        QStringLiteral("bony_share"),
        {{QStringLiteral("percent"), bony ? formatWholeNumber(*bony) : QStringLiteral("--")}}));
    setAccessibleValue(m_bonyText, l10n.text(QStringLiteral("a11y_bony_share")),
                       m_bonyText->text());
}
