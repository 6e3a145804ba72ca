#include "views/widgets/pressure_heatmap_panel.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "models/load_metrics.h"
#include "models/mat_reading.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/heatmap_accessible.h"
#include "views/widgets/indicators.h"

#include <QAccessible>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int gridSize = 8;
constexpr int cellCount = gridSize * gridSize;
constexpr qreal maxSide = 620;
constexpr qreal cellGap = 1;
constexpr qreal cellRadius = 4;
constexpr qreal squareRadius = 14;

} // namespace

qreal heatmapSide(qreal availableWidth)
{
    return std::clamp<qreal>(availableWidth, 0, maxSide);
}

QRectF heatmapCellRect(qreal side, int index)
{
    const qreal cell = std::max<qreal>(0, (side - (gridSize - 1) * cellGap) / gridSize);
    const int row = index / gridSize;
    const int column = index % gridSize;
    return {column * (cell + cellGap), row * (cell + cellGap), cell, cell};
}

int heatmapCellAt(qreal side, QPointF position)
{
    if (position.x() < 0 || position.y() < 0 || position.x() >= side || position.y() >= side)
        return -1;
    const qreal cell = (side - (gridSize - 1) * cellGap) / gridSize;
    if (cell <= 0)
        return -1;
    const qreal pitch = cell + cellGap;
    const int column = std::min(gridSize - 1, static_cast<int>(position.x() / pitch));
    const int row = std::min(gridSize - 1, static_cast<int>(position.y() / pitch));
    // The 1-pixel gaps between cells belong to no cell.
    if (position.x() - column * pitch >= cell || position.y() - row * pitch >= cell)
        return -1;
    return row * gridSize + column;
}

QPointF heatmapPointForCentre(qreal side, const CentreOfPressure &centre)
{
    const qreal cell = std::max<qreal>(0, (side - (gridSize - 1) * cellGap) / gridSize);
    const qreal pitch = cell + cellGap;
    // In cell units from the centre of the first cell: 2.5 cm is cell 0's centre.
    const qreal column = centre.fromLeftEdgeCm / cellSideCm - 0.5;
    const qreal row = centre.fromSacralEdgeCm / cellSideCm - 0.5;
    return {column * pitch + cell / 2, row * pitch + cell / 2};
}

// The 64 cells, painted by one widget so that a new reading repaints the square alone. The
// rendered square is cached and redrawn only when a value or the size changes.
class PressureHeatmap final : public QWidget, public HeatmapCellSource
{
public:
    explicit PressureHeatmap(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_l10n(QLocale(QLocale::Spanish))
    {
        m_values.fill(0);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_Hover, false);
        // One Tab stop; the arrow keys then move a cell cursor, read out cell by cell.
        setFocusPolicy(Qt::StrongFocus);
    }

    int cursorIndex() const override { return m_cursor; }
    bool hasCursorFocus() const override { return hasFocus(); }

    void moveCursorTo(int index)
    {
        index = std::clamp(index, 0, cellCount - 1);
        if (index == m_cursor)
            return;
        m_cursor = index;
        update();
        notifyHeatmapCursor(this, m_cursor, hasFocus());
    }

    void setValues(const QList<int> &pressures)
    {
        std::array<int, cellCount> values {};
        // A short list leaves its missing cells at 0.
        for (int i = 0; i < cellCount && i < pressures.size(); ++i)
            values[i] = pressures.at(i);
        if (values == m_values)
            return;
        m_values = values;
        m_cache = QImage();
        update();
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent change(this,
                                                    QAccessibleTableModelChangeEvent::DataChanged);
            change.setFirstRow(0);
            change.setLastRow(gridSize - 1);
            change.setFirstColumn(0);
            change.setLastColumn(gridSize - 1);
            QAccessible::updateAccessibility(&change);
        }
    }

    void setLocalizations(const AppLocalizations &l10n) { m_l10n = l10n; }

    // The centre of pressure and its recent path, drawn over the cells.
    void setTrail(const CentreOfPressureTrail &trail)
    {
        if (trail.points() == m_trail.points())
            return;
        m_trail = trail;
        update();
    }

    int value(int index) const { return m_values.at(index); }

    int cellValue(int index) const override { return m_values.at(size_t(index)); }
    const AppLocalizations &cellLocalizations() const override { return m_l10n; }
    QRect cellScreenRect(int index) const override
    {
        const QRectF square = squareRect();
        const QRect local
            = heatmapCellRect(square.width(), index).translated(square.topLeft()).toAlignedRect();
        return QRect(mapToGlobal(local.topLeft()), local.size());
    }

    QRectF squareRect() const
    {
        const qreal side = std::min<qreal>(heatmapSide(width()), height());
        return {(width() - side) / 2.0, 0, side, side};
    }

    QString cellToolTip(int index) const
    {
        return m_l10n.text(
            QStringLiteral("cell_value"),
            {{QStringLiteral("cell"), index + 1}, {QStringLiteral("value"), m_values[index]}});
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::floor(heatmapSide(width))); }
    QSize sizeHint() const override { return {int(maxSide), int(maxSide)}; }
    QSize minimumSizeHint() const override { return {gridSize * 4, gridSize * 4}; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int row = m_cursor / gridSize;
        const int column = m_cursor % gridSize;
        switch (event->key()) {
        case Qt::Key_Left:
            moveCursorTo(row * gridSize + std::max(0, column - 1));
            break;
        case Qt::Key_Right:
            moveCursorTo(row * gridSize + std::min(gridSize - 1, column + 1));
            break;
        case Qt::Key_Up:
            moveCursorTo(std::max(0, row - 1) * gridSize + column);
            break;
        case Qt::Key_Down:
            moveCursorTo(std::min(gridSize - 1, row + 1) * gridSize + column);
            break;
        case Qt::Key_Home:
            moveCursorTo(row * gridSize);
            break;
        case Qt::Key_End:
            moveCursorTo(row * gridSize + gridSize - 1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
        // The map is reached: the cell under the cursor is read after the map's own name.
        notifyHeatmapCursor(this, m_cursor, true);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QRectF square = squareRect();
        const int cell = heatmapCellAt(square.width(), event->position() - square.topLeft());
        if (cell >= 0)
            moveCursorTo(cell);
        QWidget::mousePressEvent(event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRectF square = squareRect();
        const int cell = heatmapCellAt(square.width(), help->pos() - square.topLeft());
        if (cell < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QRect area =
            heatmapCellRect(square.width(), cell).translated(square.topLeft()).toAlignedRect();
        QToolTip::showText(help->globalPos(), cellToolTip(cell), this, area);
        return true;
    }

    void paintEvent(QPaintEvent *) override
    {
        const QRectF square = squareRect();
        if (square.width() <= 0)
            return;
        const qreal ratio = devicePixelRatioF();
        const QSize pixels(int(std::ceil(square.width() * ratio)),
                           int(std::ceil(square.height() * ratio)));
        if (m_cache.isNull() || m_cache.size() != pixels)
            render(pixels, ratio, square.width());
        QPainter painter(this);
        painter.drawImage(square.topLeft(), m_cache);
        paintCentre(painter, square);
        if (hasFocus())
            paintCursor(painter, square);
    }

private:
    void render(QSize pixels, qreal ratio, qreal side)
    {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter painter(&m_cache);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), squareRadius, squareRadius);
        painter.setClipPath(clip);
        for (int i = 0; i < cellCount; ++i) {
            painter.setBrush(pressureColor(m_values[i]));
            painter.drawRoundedRect(heatmapCellRect(side, i), cellRadius, cellRadius);
        }
    }

    // The path fades with age; the newest centre is a white dot with a dark ring, readable on
    // every colour of the scale.
    void paintCentre(QPainter &painter, const QRectF &square) const
    {
        const QList<CentreOfPressureTrail::Point> &points = m_trail.points();
        if (points.isEmpty())
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(square.topLeft());
        const qreal side = square.width();
        const QColor dark = QColor::fromRgba(0xFF101828);
        for (qsizetype i = 1; i < points.size(); ++i) {
            const auto &from = points.at(i - 1);
            const auto &to = points.at(i);
            if (!from.centre || !to.centre)
                continue;
            const double strength = 1.0 - m_trail.age(to.timestamp);
            const QPointF a = heatmapPointForCentre(side, *from.centre);
            const QPointF b = heatmapPointForCentre(side, *to.centre);
            QColor shade = dark;
            shade.setAlphaF(float(0.45 * strength));
            painter.setPen(QPen(shade, 5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(a, b);
            QColor light = Qt::white;
            light.setAlphaF(float(0.9 * strength));
            painter.setPen(QPen(light, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(a, b);
        }
        if (const auto &newest = points.last().centre) {
            const QPointF centre = heatmapPointForCentre(side, *newest);
            painter.setPen(QPen(dark, 2.5));
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, 7, 7);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark);
            painter.drawEllipse(centre, 2.5, 2.5);
        }
        painter.restore();
    }

    // A dark ring inside a white one: seen on every colour of the scale.
    void paintCursor(QPainter &painter, const QRectF &square) const
    {
        const QRectF cell = heatmapCellRect(square.width(), m_cursor).translated(square.topLeft());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 4));
        painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), cellRadius, cellRadius);
        painter.setPen(QPen(QColor::fromRgba(0xFF101828), 2));
        painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), cellRadius, cellRadius);
        painter.restore();
    }

    std::array<int, cellCount> m_values;
    int m_cursor = 0;
    AppLocalizations m_l10n;
    QImage m_cache;
    CentreOfPressureTrail m_trail;
};

// The orientation of the map along one edge of the square: above it the patient's left, the
// head (or back) and the patient's right; below it the feet (or knees). Texts shrink to fit the
// square's width rather than overlap.
class HeatmapOrientationMarks final : public QWidget
{
public:
    HeatmapOrientationMarks(const Theme &theme, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_theme(theme)
    {
        setFixedHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setTexts(const QString &left, const QString &centre, const QString &right)
    {
        if (m_left == left && m_centre == centre && m_right == right)
            return;
        m_left = left;
        m_centre = centre;
        m_right = right;
        setProperty("marks", QStringList {left, centre, right});
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal side = heatmapSide(width());
        const QRectF band((width() - side) / 2.0, 0, side, height());
        QFont font = m_theme.font(Theme::labelMedium, QFont::Bold);
        const auto totalWidth = [&](const QFont &f) {
            const QFontMetricsF metrics(f);
            return metrics.horizontalAdvance(m_left) + metrics.horizontalAdvance(m_centre)
                + metrics.horizontalAdvance(m_right) + 24;
        };
        while (font.pixelSize() > 7 && totalWidth(font) > band.width())
            font.setPixelSize(font.pixelSize() - 1);
        QPainter painter(this);
        painter.setFont(font);
        painter.setPen(m_theme.palette().secondaryText);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, m_left);
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_centre);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, m_right);
    }

private:
    const Theme &m_theme;
    QString m_left;
    QString m_centre;
    QString m_right;
};

namespace {

QAccessibleInterface *heatmapAccessibleFactory(const QString &className, QObject *object)
{
    // The heat map has no meta-object of its own, so Qt asks for it as a plain QWidget.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    if (auto *heatmap = dynamic_cast<PressureHeatmap *>(object))
        return createHeatmapAccessible(heatmap, heatmap);
    return nullptr;
}

// The legend's bar: the five stops of the pressure scale, left to right, with round ends.
class LegendBar final : public QWidget
{
public:
    explicit LegendBar(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QLinearGradient gradient(0, 0, width(), 0);
        const std::array<QRgb, 5> stops = {0xFF0B4EA2, 0xFF00A6D6, 0xFF1EC997, 0xFFFFC857,
                                           0xFFFF3B30};
        for (int i = 0; i < 5; ++i)
            gradient.setColorAt(i / 4.0, QColor::fromRgba(stops[i]));
        painter.setBrush(gradient);
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

} // namespace

// One NTC sensor in the thermal summary: the coloured dot, the short label and the value.
class ThermalChip final : public RoundedBox
{
public:
    ThermalChip(const Theme &theme, QWidget *parent = nullptr)
        : RoundedBox(chipStyle(theme), parent)
        , m_theme(theme)
        , m_dot(new TemperatureDot(theme.palette().secondaryText, this))
        , m_label(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::Bold),
                                  theme.palette().secondaryText, 1))
        , m_value(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::ExtraBold),
                                  theme.palette().text, 1))
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        m_label->setObjectName(QStringLiteral("chipLabel"));
        m_value->setObjectName(QStringLiteral("chipValue"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addItem(m_dot->layoutItem());
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(m_label);
        column->addWidget(m_value);
        row->addLayout(column);
    }

    void set(const QString &label, double temperature, bool valid, const AppLocalizations &l10n)
    {
        m_dot->setColor(temperatureColor(temperature, valid));
        m_label->setText(label);
        m_value->setText(valid ? formatTemperature(temperature)
                               : l10n.text(QStringLiteral("no_reading")));
        m_value->setColor(valid ? m_theme.palette().text : m_theme.palette().secondaryText);
        // The dot's colour is the grade: it is said in words too.
        setAccessibleValue(m_value, label, temperatureInWords(temperature, valid, l10n));
    }

    // The figure a keyboard reaches: the value, read with the sensor's name and grade.
    QWidget *valueWidget() const { return m_value; }

private:
    static BoxStyle chipStyle(const Theme &theme)
    {
        BoxStyle style;
        style.fill = theme.palette().surface;
        style.border = theme.palette().outline;
        style.radius = 16;
        return style;
    }

    const Theme &m_theme;
    TemperatureDot *m_dot;
    ElidedLabel *m_label;
    ElidedLabel *m_value;
};

PressureHeatmapPanel::PressureHeatmapPanel(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
    , m_sourceBadge(new SourceBadge(theme, false))
    , m_heatmap(new PressureHeatmap)
    , m_topMarks(new HeatmapOrientationMarks(theme))
    , m_bottomMarks(new HeatmapOrientationMarks(theme))
    , m_centreLegend(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                     theme.palette().secondaryText, 2))
    , m_thermalTitle(new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::Bold),
                                     theme.palette().text, 1))
    , m_peakPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
    , m_countPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
{
    // Installing the same factory again changes nothing.
    QAccessible::installFactory(heatmapAccessibleFactory);
    const Palette &palette = theme.palette();
    QVBoxLayout *column = contentLayout();

    addHeader(m_sourceBadge, 18);

    m_heatmap->setObjectName(QStringLiteral("pressureHeatmap"));
    m_topMarks->setObjectName(QStringLiteral("heatmapTopMarks"));
    m_bottomMarks->setObjectName(QStringLiteral("heatmapBottomMarks"));
    column->addWidget(m_topMarks);
    column->addSpacing(4);
    column->addWidget(m_heatmap);
    column->addSpacing(4);
    column->addWidget(m_bottomMarks);
    column->addSpacing(14);

    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("pressureLegend"));
    auto *legendColumn = new QVBoxLayout(legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(8);
    legendColumn->addWidget(new LegendBar);
    auto *labels = new QWidget;
    auto *labelColumns = new ColumnsLayout(labels);
    labelColumns->setContentsMargins(0, 0, 0, 0);
    labelColumns->setBreakpoints({{0, 3}});
    labelColumns->setNaturalItemHeight(0);
    const std::array<Qt::Alignment, 3> alignments = {Qt::AlignLeft, Qt::AlignHCenter,
                                                     Qt::AlignRight};
    for (Qt::Alignment alignment : alignments) {
        auto *label = new FitLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                   palette.secondaryText);
        label->setHorizontalAlignment(alignment);
        labelColumns->addWidget(label);
        m_legendLabels.append(label);
    }
    legendColumn->addWidget(labels);
    m_centreLegend->setObjectName(QStringLiteral("centreLegend"));
    legendColumn->addWidget(m_centreLegend);
    column->addWidget(legend);
    column->addSpacing(18);

    BoxStyle summaryStyle;
    summaryStyle.fill = palette.pageBackground;
    summaryStyle.border = Qt::transparent;
    summaryStyle.radius = 18;
    auto *summary = new RoundedBox(summaryStyle);
    summary->setObjectName(QStringLiteral("thermalSummary"));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 14, 14, 14);
    summaryColumn->setSpacing(12);

    auto *headline = new QWidget;
    auto *headlineFlow = new FlowLayout(10, 10, headline);
    headlineFlow->setContentsMargins(0, 0, 0, 0);
    headlineFlow->setCrossAlignment(FlowCrossAlignment::center);
    m_peakPill->setObjectName(QStringLiteral("peakPill"));
    m_countPill->setObjectName(QStringLiteral("countPill"));
    headlineFlow->addWidget(m_thermalTitle);
    headlineFlow->addWidget(m_peakPill);
    headlineFlow->addWidget(m_countPill);
    summaryColumn->addWidget(headline);

    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(10, 10, chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    chipFlow->setCrossAlignment(FlowCrossAlignment::center);
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        auto *chip = new ThermalChip(theme);
        chip->setObjectName(QStringLiteral("thermalChip%1").arg(i));
        chipFlow->addWidget(chip);
        m_chips.append(chip);
    }
    summaryColumn->addWidget(chips);
    column->addWidget(summary);
    m_thermalSummary = summary;

    // One Tab stop for the thermal summary, apart from the map's own: the peak, the alert count,
    // then the six sensors, walked with the arrow keys.
    QList<QWidget *> figures{m_peakPill, m_countPill};
    for (ThermalChip *chip : std::as_const(m_chips))
        figures << chip->valueWidget();
    new FigureGroup(summary, figures, theme);
}

void PressureHeatmapPanel::refresh(const MatReading &reading, PatientPostureMode postureMode,
                                   const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    const bool seated = postureMode == PatientPostureMode::seated;

    header()->setTitle(l10n.text(QStringLiteral("pressure_map")));
    header()->setSubtitle(l10n.text(seated ? QStringLiteral("pressure_seated_subtitle")
                                            : QStringLiteral("pressure_supine_subtitle")));
    m_sourceBadge->setSimulated(reading.isSimulated());
    setAccessibleValue(m_sourceBadge, l10n.text(QStringLiteral("a11y_data_source")),
                       reading.isSimulated() ? l10n.text(QStringLiteral("simulation_banner"))
                                             : m_sourceBadge->label());

    m_heatmap->setLocalizations(l10n);
    // Set with every reading: an unchanged name raises no event.
    if (m_heatmap->accessibleName() != l10n.text(QStringLiteral("pressure_map")))
        m_heatmap->setAccessibleName(l10n.text(QStringLiteral("pressure_map")));
    const QString description = l10n.text(QStringLiteral("a11y_heatmap_description"))
                                + QLatin1Char(' ') + l10n.text(QStringLiteral("a11y_heatmap_keys"));
    if (m_heatmap->accessibleDescription() != description)
        m_heatmap->setAccessibleDescription(description);
    m_heatmap->setValues(reading.pressures());
    m_trail.add(reading.timestamp(), centreOfPressure(reading));
    m_heatmap->setTrail(m_trail);
    m_topMarks->setTexts(l10n.text(QStringLiteral("orient_patient_left")),
                         l10n.text(seated ? QStringLiteral("orient_back")
                                          : QStringLiteral("orient_head")),
                         l10n.text(QStringLiteral("orient_patient_right")));
    m_bottomMarks->setTexts(QString(),
                            l10n.text(seated ? QStringLiteral("orient_knees")
                                             : QStringLiteral("orient_feet")),
                            QString());
    m_centreLegend->setText(l10n.text(QStringLiteral("cop_legend")));
    markFixedText(m_centreLegend);

    m_legendLabels[0]->setText(l10n.text(QStringLiteral("low_scale")));
    m_legendLabels[1]->setText(l10n.text(QStringLiteral("mid_scale")));
    m_legendLabels[2]->setText(l10n.text(QStringLiteral("high_scale")));
    for (QWidget *label : std::as_const(m_legendLabels))
        markFixedText(label);

    m_thermalTitle->setText(l10n.text(QStringLiteral("thermal_summary")));
    // Named as the group of figures a keyboard reaches (see FigureGroup).
    setAccessibleValue(m_thermalSummary, m_thermalTitle->text(),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    const int validClinical = reading.validClinicalTemperatureSensorCount();
    if (validClinical == 0) {
        m_peakPill->set(QStringLiteral("sensors_off"), l10n.text(QStringLiteral("no_reading")),
                        palette.secondaryText);
        m_countPill->set(
            QStringLiteral("radio_button_checked"),
            l10n.text(QStringLiteral("clinical_count"), {{QStringLiteral("count"), validClinical}}),
            palette.secondaryText);
    } else {
        const double peak = reading.peakClinicalTemperature();
        m_peakPill->set(QStringLiteral("thermostat"), formatTemperature(peak),
                        temperatureColor(peak, true));
        const int alerts = reading.clinicalTemperatureAlertCount();
        m_countPill->set(QStringLiteral("warning_amber"),
                         l10n.text(QStringLiteral("alerts"), {{QStringLiteral("count"), alerts}}),
                         alerts > 0 ? palette.orange : palette.green);
    }
    setAccessibleValue(
        m_peakPill, l10n.text(QStringLiteral("clinical_temp_max")),
        temperatureInWords(reading.peakClinicalTemperature(), validClinical > 0, l10n));
    setAccessibleValue(m_countPill, l10n.text(QStringLiteral("a11y_temperature_alerts")),
                       m_countPill->label());

    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);
    const QList<double> &temperatures = reading.temperatures();
    const QList<bool> &valid = reading.ntcValid();
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->set(labels.value(i), temperatures.value(i, 0.0), valid.value(i, false), l10n);
    }
}
