/*
 * Builds the recommendation card once, in the constructor, and afterwards changes only its texts,
 * colours and picture. refresh() turns a reading into a recommendation and spreads it over the
 * badge, the picture box, the labels and the three tiles; showNoCurrentData() covers part of that
 * with a notice until the next refresh(). The picture travels as an asset path plus a loader, so
 * decoding waits for the first paint. The loader calls back into picture(), which picks the shared
 * or the panel's own set at that moment, so a set given between refresh() and the paint still
 * counts.
 */
#include "views/widgets/risk_badge.h"
#include "views/widgets/rounded_box.h"
#include "views/widgets/smart_recommendations_panel.h"

#include "core/localization/app_localizations.h"
#include "core/utils/visual_mappers.h"
#include "models/high_pressure_streak.h"
#include "models/intelligent_recommendation.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace {

// With 14 pixels of padding above and below, 220 - 28 = 192 logical pixels of height remain for
// the picture.
constexpr int pictureBoxHeight = 220;
constexpr int pictureBoxPadding = 14;
constexpr qreal messageLineHeightFactor = 1.45;
// Must match the position of the zone in the label, value and colour arrays of refresh():
// makeTile() gives this tile a different kind of value label.
constexpr int zoneTileIndex = 2;
constexpr int minimumZonePixelSize = 11;

} // namespace

QSize pictureDisplaySize(QSize picture, QSize available)
{
    // A zero or negative side on either argument gives 0 x 0, which the painting code takes as
    // nothing to draw.
    if (picture.isEmpty() || available.isEmpty())
        return {0, 0};
    if (picture.width() <= available.width() && picture.height() <= available.height())
        return picture;
    // The tighter side decides: 800 x 400 in 400 x 192 becomes 384 x 192, because the height runs
    // out first.
    return picture.scaled(available, Qt::KeepAspectRatio);
}

// The grey box of the recommendation picture. It repaints only when the picture changes, and
// keeps the scaled copies for its current size.
class PictureBox final : public RoundedBox
{
public:
    explicit PictureBox(const BoxStyle &style, QWidget *parent = nullptr)
        : RoundedBox(style, parent)
    {
        setFixedHeight(pictureBoxHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // `load` is asked for the picture when the box is first painted with it: a recommendation
    // set while the box is hidden (no current data, as at start) decodes nothing.
    void setPicture(const QString &asset, std::function<QPixmap()> load)
    {
        // refresh() calls this for every reading, mostly with an unchanged path in a steady state.
        // Returning here keeps the decoded picture and discards the new loader.
        if (asset == m_asset)
            return;
        m_asset = asset;
        m_load = std::move(load);
        m_picture = QPixmap();
        setProperty("asset", asset);
        update();
    }

    QString asset() const { return m_asset; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the box first, so that the picture lands on top of its fill.
        RoundedBox::paintEvent(event);
        // Runs once per asset: the loader is dropped after the call, and with it the path it
        // captured. A null result is kept too, and then the box shows only its background.
        if (m_load) {
            m_picture = m_load();
            m_load = nullptr;
        }
        if (m_picture.isNull())
            return;
        const QRect area = rect().adjusted(pictureBoxPadding, pictureBoxPadding, -pictureBoxPadding,
                                           -pictureBoxPadding);
        // Two units are in play from here on: `logical` and `shown` are in layout pixels, `pixels`
        // in device pixels. A picture shown at 384 x 192 on a screen with ratio 1.5 needs a copy
        // of 576 x 288.
        const qreal ratio = devicePixelRatioF();
        const QSize logical = m_picture.size() / m_picture.devicePixelRatio();
        const QSize shown = pictureDisplaySize(logical, area.size());
        // An extremely wide or tall picture can also end here, since scaling truncates its short
        // side: 10000 x 10 fitted to a width of 400 gets height 0.
        if (shown.isEmpty())
            return;
        const QSize pixels = shown * ratio;
        QPixmap scaled = m_scaled.value(m_picture.cacheKey());
        // A missing key yields a null pixmap. Comparing the size as well catches a box that was
        // resized or moved to a screen with another ratio since the copy was made.
        if (scaled.isNull() || scaled.size() != pixels) {
            // The proportions are already settled in `pixels`, so the copy is forced to exactly
            // that size. Keeping the aspect ratio again could come out a pixel short, and the size
            // check above would then fail on every paint.
            scaled = pixels == m_picture.size() ? m_picture
                                                : m_picture.scaled(pixels, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
            // Without the ratio the copy would be drawn too large on a high-density screen.
            // QPixmap detaches on this write, so m_picture keeps its own ratio and cache key even
            // when `scaled` began as a plain copy of it.
            scaled.setDevicePixelRatio(ratio);
            m_scaled.insert(m_picture.cacheKey(), scaled);
        }
        QPainter painter(this);
        // Integer halves: with 17 pixels to spare the picture starts 8 in, and the odd pixel goes
        // to the right or bottom.
        const QPoint origin(area.x() + (area.width() - shown.width()) / 2,
                            area.y() + (area.height() - shown.height()) / 2);
        painter.drawPixmap(origin, scaled);
    }

private:
    QString m_asset;
    std::function<QPixmap()> m_load;
    QPixmap m_picture;
    // The scaled copy of each picture shown so far, by the picture's cache key (there are five
    // pictures), so that a recommendation switching back and forth does not scale its picture
    // again on every reading. A copy made for another size is replaced when next painted.
    QHash<qint64, QPixmap> m_scaled;
};

// The theme is held by reference and must outlive the panel. The badge's medium level and Spanish
// locale are only starting values; refresh() passes the real ones to setLevel(). Labels and tiles
// stay empty until then.
SmartRecommendationsPanel::SmartRecommendationsPanel(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
    , m_badge(new RiskBadge(theme, RiskLevel::medium, AppLocalizations(QLocale(QLocale::Spanish))))
{
    const Palette &palette = theme.palette();
    // The order of the calls below is the order on screen. The widgets are created without a
    // parent and receive one when they are added to a layout.
    QVBoxLayout *column = contentLayout();

    m_badge->setObjectName(QStringLiteral("riskBadge"));
    addHeader(m_badge, 18);

    BoxStyle pictureStyle;
    pictureStyle.fill = palette.pageBackground;
    pictureStyle.border = Qt::transparent;
    pictureStyle.radius = 20;
    m_picture = new PictureBox(pictureStyle);
    m_picture->setObjectName(QStringLiteral("pictureBox"));
    column->addWidget(m_picture);
    column->addSpacing(18);

    // The last argument is the number of lines before an ellipsis: four for the title and the
    // action, twenty for the longer message.
    m_title = new ElidedLabel(QString(), theme.font(Theme::headlineSmall, QFont::ExtraBold),
                              palette.text, 4);
    m_title->setLineHeight(Theme::headlineSmall.lineHeight);
    m_title->setObjectName(QStringLiteral("recommendationTitle"));
    column->addWidget(m_title);
    column->addSpacing(6);

    m_action = new ElidedLabel(QString(), theme.font(Theme::titleMedium, QFont::ExtraBold),
                               palette.orangeText, 4);
    m_action->setLineHeight(Theme::titleMedium.lineHeight);
    m_action->setObjectName(QStringLiteral("recommendationAction"));
    column->addWidget(m_action);
    column->addSpacing(10);

    m_message
        = new ElidedLabel(QString(), theme.font(Theme::bodyMedium), palette.secondaryText, 20);
    // The label takes whole pixels, hence the rounding: a font size of 14 would give 14 x 1.45 =
    // 20.3, so 20.
    m_message->setLineHeight(qRound(Theme::bodyMedium.size * messageLineHeightFactor));
    m_message->setObjectName(QStringLiteral("recommendationMessage"));
    column->addWidget(m_message);
    column->addSpacing(18);

    auto *signalRow = new QWidget;
    signalRow->setObjectName(QStringLiteral("recommendationSignals"));
    auto *signalLayout = new ColumnsLayout(signalRow);
    signalLayout->setContentsMargins(0, 0, 0, 0);
    // Three columns from width 0 up, so the tiles stay side by side however narrow the panel gets.
    signalLayout->setBreakpoints({{0, 3}});
    signalLayout->setGaps(10, 10);
    signalLayout->setNaturalItemHeight(0);
    // The position in m_tiles is the tile's meaning: refresh() fills the tiles by index.
    for (int i = 0; i < 3; ++i) {
        m_tiles.append(makeTile(i));
        signalLayout->addWidget(m_tiles.last().box);
    }
    column->addWidget(signalRow);
}

// Only the pointer is stored, and null returns to the panel's own set. A picture the box has
// already decoded is not loaded again.
void SmartRecommendationsPanel::setPictures(const RecommendationPictures *pictures)
{
    m_sharedPictures = pictures;
}

// Reached through the loader while the box is painting, so the ratio is that of the screen the
// panel is on at that time. If it changes later, the box rescales the picture it already holds.
QPixmap SmartRecommendationsPanel::picture(const QString &asset)
{
    if (m_sharedPictures)
        return m_sharedPictures->picture(asset, devicePixelRatioF());
    return m_ownPictures.picture(asset, devicePixelRatioF());
}

// Sets exactly one of `value` and `zone` and leaves the other null; refresh() tests `zone` to know
// which label to fill. Returning the struct by value copies pointers only, as the widgets belong
// to their Qt parents.
SmartRecommendationsPanel::SignalTile SmartRecommendationsPanel::makeTile(int index)
{
    const Palette &palette = m_theme.palette();
    SignalTile tile;
    BoxStyle style;
    style.fill = palette.pageBackground;
    style.border = Qt::transparent;
    style.radius = 16;
    tile.box = new RoundedBox(style);
    tile.box->setObjectName(QStringLiteral("signalTile%1").arg(index));
    auto *column = new QVBoxLayout(tile.box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    // Two lines before an ellipsis, so that "Points >3500" keeps its threshold in a narrow tile.
    tile.label = new ElidedLabel(QString(), m_theme.font(Theme::labelSmall, QFont::Bold),
                                 palette.secondaryText, 2);
    tile.label->setFullTextToolTip(true);
    tile.label->setObjectName(QStringLiteral("signalLabel"));
    column->addWidget(tile.label);
    if (index == zoneTileIndex) {
        // A zone name can be long ("right pelvis / gluteal area"): smaller type down to 11 px,
        // then two lines, then an ellipsis, and the whole name on hover. Scaling it down to
        // fit one line made it unreadable.
        tile.zone = new ElidedLabel(QString(), m_theme.font(Theme::labelLarge, QFont::ExtraBold),
                                    palette.primary, 2);
        tile.zone->setMinimumPixelSize(minimumZonePixelSize);
        tile.zone->setFullTextToolTip(true);
        tile.zone->setObjectName(QStringLiteral("signalValue"));
        column->addWidget(tile.zone);
    } else {
        tile.value = new FitLabel(QString(), m_theme.font(Theme::labelLarge, QFont::ExtraBold),
                                  palette.primary);
        tile.value->setObjectName(QStringLiteral("signalValue"));
        column->addWidget(tile.value);
    }
    // Takes up the spare height, so label and figure stay at the top when the tile is taller than
    // they need.
    column->addStretch(1);
    return tile;
}

// The advice follows `sustainedHighPressure`, while the colour of the sequence tile follows
// `highPressureStreak`. The two arrive separately, so the caller must take them from the same
// state or the tile and the advice can disagree.
void SmartRecommendationsPanel::refresh(const MatReading &reading, bool sustainedHighPressure,
                                        int highPressureStreak, PatientPostureMode postureMode,
                                        const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    const IntelligentRecommendation recommendation
        = IntelligentRecommendation::fromReading(reading, sustainedHighPressure, l10n, postureMode);
    const QColor accent = riskColor(recommendation.level());
    const bool seated = postureMode == PatientPostureMode::seated;
    // Undoes showNoCurrentData(). In the ordinary case the visibility of both widgets is left
    // alone.
    if (m_isNoCurrentData) {
        m_isNoCurrentData = false;
        m_badge->show();
        m_picture->show();
    }

    header()->setTitle(l10n.text(QStringLiteral("smart_recommendations")));
    header()->setSubtitle(l10n.text(seated ? QStringLiteral("recommendation_seated_subtitle")
                                            : QStringLiteral("recommendation_supine_subtitle")));
    m_badge->setLevel(recommendation.level(), l10n);

    // The loader runs after this method has returned, when `recommendation` is gone, so it carries
    // its own copy of the path.
    m_picture->setPicture(recommendation.imageAsset(),
                          [this, asset = recommendation.imageAsset()] { return picture(asset); });
    m_title->setText(recommendation.title());
    m_action->setText(recommendation.action());
    // The action is small text: the accent's darker text tone keeps it readable.
    m_action->setColor(palette.textTone(accent));
    m_message->setText(recommendation.message());

    const int points = reading.highPressurePointCount();
    // The three arrays and m_tiles share one index; a change of order must be made in all of them
    // and in zoneTileIndex.
    const std::array<QString, 3> labels
        = {l10n.text(QStringLiteral("points_threshold")), l10n.text(QStringLiteral("sequence")),
           l10n.text(QStringLiteral("zone"))};
    const std::array<QString, 3> values
        = {QString::number(points), QString::number(highPressureStreak),
           describeHotspotZone(reading, postureMode, l10n)};
    // Small figures: the accents' text tones, readable on the tile (the accents are too light).
    const std::array<QColor, 3> colors
        = {palette.textTone(points > 0 ? palette.red : palette.green),
           palette.textTone(HighPressureStreak::isSustained(highPressureStreak) ? palette.red
                                                                                : palette.orange),
           palette.primary};
    for (int i = 0; i < 3; ++i) {
        SignalTile &tile = m_tiles[i];
        tile.label->setText(labels[i]);
        if (tile.zone) {
            tile.zone->setText(values[i]);
            tile.zone->setColor(colors[i]);
            setAccessibleValue(tile.zone, labels[i], values[i]);
        } else {
            tile.value->setText(values[i]);
            tile.value->setColor(colors[i]);
            setAccessibleValue(tile.value, labels[i], values[i]);
        }
    }
}

// Header and tiles keep what the last refresh() gave them, so that call has to come first.
void SmartRecommendationsPanel::showNoCurrentData(const AppLocalizations &l10n)
{
    m_isNoCurrentData = true;
    // Advice for a reading that is no longer the patient's would be a failure shown as success.
    m_badge->hide();
    // A hidden box gets no paint events, so a picture that refresh() set just before stays
    // undecoded until the box is shown again.
    m_picture->hide();
    m_title->setText(l10n.text(QStringLiteral("no_current_data")));
    m_action->setText(QString());
    m_message->setText(l10n.text(QStringLiteral("no_current_data_message")));
}
