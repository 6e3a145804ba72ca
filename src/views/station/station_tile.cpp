/*
 * Paints a bed's tile in three layers. The frame (background, hatching, border) comes from a cache
 * that tiles can share; picture() copies it and adds the texts that seldom change; paintEvent()
 * draws that picture and then the countdown and the map's cells over it. show() compares the new
 * bed with the old one to decide whether the picture must be rebuilt or a small rectangle
 * repainted. The vertical positions in paintContent(), countdownRect() and mapTop are separate
 * sums that must agree.
 */
#include "views/station/station_tile.h"

#include "core/utils/visual_mappers.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int padding = 10;
// Eight cells a side, 7 pixels each.
constexpr int mapSize = 56;
// Under the label, the countdown and the chip.
constexpr int mapTop = padding + 22 + 28 + 28;

// Text on a single line is cut with an ellipsis at the rectangle's width. Wrapped text is passed
// on whole, because eliding would shorten it to one line's width before it could wrap.
void drawText(QPainter &painter, const QRect &rect, const QFont &font, const QColor &color,
              const QString &text, int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    const bool wrap = (flags & Qt::TextWordWrap) != 0;
    painter.drawText(rect, flags,
                     wrap ? text : metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

// m_frames reads m_ownFrames in its initialiser, so the class must go on declaring m_ownFrames
// first: members are initialised in the order of their declaration.
StationTile::StationTile(const Theme &theme, StationTileFrames *frames, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_ownFrames(frames ? nullptr : std::make_unique<StationTileFrames>())
    , m_frames(frames ? frames : m_ownFrames.get())
{
    // Lets the tile take the focus by Tab as well as by click; keyPressEvent() depends on it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The corners outside the rounded outline stay transparent, so the background behind the tile
    // has to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

StationTile::~StationTile() = default;

// The switch has no default, so a compiler can warn when a tone is added without a colour; the
// last return serves values outside the enum.
QColor StationTile::toneColor(const Theme &theme, StationTone tone)
{
    const Palette &palette = theme.palette();
    switch (tone) {
    case StationTone::severe:
        return palette.redText;
    case StationTone::alert:
        return palette.orangeText;
    case StationTone::warning:
        return palette.amber;
    case StationTone::calm:
        return palette.greenText;
    case StationTone::paused:
    case StationTone::offline:
        return palette.secondaryText;
    }
    return palette.text;
}

namespace {

// What the tile's picture shows of a bed beyond its texts (the map's cells are painted apart).
bool samePicture(const StationBedView &a, const StationBedView &b)
{
    // A bed without a state compares equal to one whose state has no risk: neither gets a risk
    // dot.
    const auto risk = [](const StationBedView &bed) {
        return bed.state ? bed.state->risk : std::nullopt;
    };
    // Whether there is a map counts, since the picture holds the dashed placeholder for a missing
    // one; the pressures do not, being painted later.
    return a.stale == b.stale && a.escalated == b.escalated && a.data == b.data
           && risk(a) == risk(b) && a.map.has_value() == b.map.has_value();
}

} // namespace

void StationTile::show(const StationBedView &bed, const StationTileTexts &texts)
{
    // An empty id means that no bed has been shown yet, so the first call goes the full way.
    const bool first = m_bed.id.isEmpty();
    // The old countdown is put into a copy of the new texts, so that the comparison ignores it. If
    // only the countdown differs, the copy equals m_texts and the picture is kept.
    StationTileTexts withoutCountdown = texts;
    withoutCountdown.countdown = m_texts.countdown;
    withoutCountdown.countdownFigure = m_texts.countdownFigure;
    const bool samePictureAsBefore
        = !first && withoutCountdown == m_texts && samePicture(bed, m_bed);
    const bool sameCountdown = texts.countdown == m_texts.countdown;
    // A missing map counts as unchanged. That matters only where samePicture() held, and there
    // both maps are present or both are missing.
    const bool sameMap = !m_bed.map || !bed.map || m_bed.map->pressures == bed.map->pressures;
    // Replaced only after the comparisons above, which need the old bed.
    m_bed = bed;
    if (samePictureAsBefore) {
        // A new map or the countdown's next second alone: those only.
        if (!sameCountdown) {
            m_texts = texts;
            updateAccessibleName();
            update(countdownRect());
        }
        if (!sameMap)
            update(mapRect());
        return;
    }
    m_texts = texts;
    updateAccessibleName();
    // The key covers size, pixel ratio, tone, the not-live mark and focus, but not the texts.
    // Without this reset, picture() would go on returning the old label or posture.
    m_picture = QPixmap();
    update();
}

void StationTile::updateAccessibleName()
{
    setAccessibleName(m_texts.label + QStringLiteral(": ") + m_texts.chip + QStringLiteral(", ")
                      + m_texts.countdown + QStringLiteral(", ") + m_texts.data
                      + (m_texts.marks.isEmpty()
                             ? QString()
                             : QStringLiteral(", ") + m_texts.marks.join(u", ")));
}

void StationTile::paintFrame(QPixmap &frame, const PictureKey &key) const
{
    // Everything from the key alone (and the theme, the window's): the frame serves every tile of
    // this size and tone.
    frame.fill(Qt::transparent);
    const Palette &palette = m_theme.palette();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = toneColor(m_theme, key.tone);
    const bool alarm = key.tone == StationTone::severe || key.tone == StationTone::alert;
    const QRect rect(QPoint(0, 0), key.size);
    const int width = rect.width();
    const int height = rect.height();
    // Inset by half of the widest border, 3 pixels, so that the stroke is not cut off at the
    // pixmap's edge.
    const QRectF outline = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);

    // The background: the alert colour washes over an alarming tile; a bed that is not a live
    // patient is hatched.
    QPainterPath shape;
    shape.addRoundedRect(outline, 12, 12);
    painter.fillPath(shape, alarm ? blendOver(accent, 34, palette.surface) : palette.surface);
    if (key.notLive) {
        painter.save();
        painter.setClipPath(shape);
        QColor hatch = palette.sensorSeries[2];
        hatch.setAlpha(40);
        painter.setPen(QPen(hatch, 6));
        // Each line rises to the right by the tile's full height. Starting at -height covers the
        // upper left corner: in a tile 214 high, the first line runs from (-214, 214) to (0, 0).
        for (int x = -height; x < width; x += 18)
            painter.drawLine(x, height, x + height, 0);
        // Lifts the clip before the border is drawn; the clip runs along the middle of that stroke
        // and would cut away its outer half.
        painter.restore();
    }
    const bool offline = key.tone == StationTone::offline;
    QPen border(offline ? palette.secondaryText : (alarm ? accent : palette.outline),
                alarm ? 3 : (offline ? 2 : 1.5));
    if (offline)
        border.setStyle(Qt::DashLine);
    // Comes last so that focus replaces the alarm's or the offline border; the washed background
    // still shows an alarm.
    if (key.focus)
        border = QPen(palette.primary, 3);
    painter.setPen(border);
    painter.drawPath(shape);
}

const QPixmap &StationTile::picture()
{
    // Focus and size are read at each paint, so a change in either rebuilds the picture without a
    // call to show().
    const PictureKey key{size(), devicePixelRatioF(), m_texts.tone, m_texts.notLive, hasFocus()};
    if (key == m_pictureKey && !m_picture.isNull())
        return m_picture;
    m_pictureKey = key;
    const auto paint = [this, &key](QPixmap &frame) { paintFrame(frame, key); };
    // The copy gives the tile a pixmap of its own, so this bed's texts do not end up on the frame
    // that other tiles use.
    m_picture = m_frames->frame(key, paint).copy();
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool alarm = m_texts.tone == StationTone::severe || m_texts.tone == StationTone::alert;
    paintContent(painter, toneColor(m_theme, m_texts.tone), alarm);
    return m_picture;
}

void StationTile::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The picture has neither countdown nor map cells in it, so drawing it first wipes the
    // previous second's figures before the new ones go on top.
    painter.drawPixmap(0, 0, picture());
    painter.setRenderHint(QPainter::Antialiasing);
    // A new map repaints the map's cells only, a new second the countdown only.
    if (event->region().intersects(countdownRect()))
        paintCountdown(painter);
    if (!m_bed.map || !event->region().intersects(mapRect()))
        return;
    const Palette &palette = m_theme.palette();
    const QRect map = mapRect();
    const qreal cell = mapSize / 8.0;
    // The cells run row by row. Cell 13 is column 5 of row 1, so it starts at x = 10 + 5 * 7 = 45
    // and y = 88 + 7 = 95. It is filled 6.5 pixels wide, which leaves a thin gap to the next.
    for (int i = 0; i < wardMapCells; ++i) {
        QColor color = pressureColor(m_bed.map->pressures[std::size_t(i)]);
        // Pressures that are stale or not live are blended with the surface colour, so that they
        // look different from current ones.
        if (m_bed.stale || m_bed.data != StationDataState::live)
            color = blendOver(color, 90, palette.surface);
        painter.fillRect(QRectF(map.left() + (i % 8) * cell, map.top() + (i / 8) * cell,
                                cell - 0.5, cell - 0.5),
                         color);
    }
}

QRect StationTile::mapRect()
{
    // The top is 10 + 22 + 28 + 28 = 88. show() repaints this rectangle alone for a new map, so
    // the cells must stay inside it.
    return QRect(padding, mapTop, mapSize, mapSize);
}

void StationTile::paintCountdown(QPainter &painter)
{
    const Palette &palette = m_theme.palette();
    const bool alarm = m_texts.tone == StationTone::severe || m_texts.tone == StationTone::alert;
    // An alarm keeps its colour even when the bed is stale; greying applies to the other tones.
    const QColor countdownColor = alarm ? toneColor(m_theme, m_texts.tone)
                                        : (m_bed.stale ? palette.secondaryText : palette.text);
    const int w = width() - 2 * padding;
    const int y = countdownRect().top();
    // The countdown, large. Where the whole sentence does not fit (the longer languages), the
    // figure stays large and its words go small beside it, on two lines if need be.
    QFont large = m_theme.font(Theme::titleLarge, QFont::DemiBold);
    large.setPixelSize(21);
    const QString figure = m_texts.countdownFigure;
    // Stays -1 when there is no figure or the sentence does not contain it; the sentence is then
    // drawn in one piece, as there is nowhere to split it.
    const qsizetype at = figure.isEmpty() ? -1 : m_texts.countdown.indexOf(figure);
    if (QFontMetrics(large).horizontalAdvance(m_texts.countdown) <= w || at < 0) {
        // A sentence without a figure ("Countdown paused") steps down until it fits whole.
        for (const int size : {16, 14}) {
            // Tests the current size before stepping down: 21, then 16. At 14 there is no further
            // test, and drawText() elides what is still too wide.
            if (QFontMetricsF(large).horizontalAdvance(m_texts.countdown) <= w)
                break;
            large.setPixelSize(size);
        }
        drawText(painter, QRect(padding, y, w, 26), large, countdownColor, m_texts.countdown);
    } else {
        const QString before = m_texts.countdown.left(at).trimmed();
        const QString after = m_texts.countdown.mid(at + figure.size()).trimmed();
        const QFont words = m_theme.font(Theme::labelSmall);
        // Rounded up with 2 pixels to spare, so that the figure is not elided. In a tile 214 wide,
        // w is 194; a figure of 70 pixels takes 72 and leaves 194 - 72 - 6 = 116 for the words.
        const int figureWidth = qCeil(QFontMetricsF(large).horizontalAdvance(figure)) + 2;
        const int wordsWidth = w - figureWidth - 6;
        const int flags = Qt::AlignVCenter | Qt::TextWordWrap;
        // Words that come before the figure stand to its left, aligned towards it; a sentence that
        // starts with the figure has its words on the right.
        if (!before.isEmpty()) {
            drawText(painter, QRect(padding, y, wordsWidth, 26), words, countdownColor, before,
                     flags | Qt::AlignRight);
            drawText(painter, QRect(padding + wordsWidth + 6, y, figureWidth, 26), large,
                     countdownColor, figure);
        } else {
            drawText(painter, QRect(padding, y, figureWidth, 26), large, countdownColor, figure);
            drawText(painter, QRect(padding + figureWidth + 6, y, wordsWidth, 26), words,
                     countdownColor, after, flags | Qt::AlignLeft);
        }
    }
}

QRect StationTile::countdownRect() const
{
    // Top 32, below the label's 22 pixels. show() invalidates exactly this rectangle for a new
    // second, so paintCountdown() must not draw outside it.
    return QRect(padding, padding + 22, width() - 2 * padding, 26);
}

// Works downwards, with y as the top of the current row. What is drawn here stays until the
// picture is rebuilt, so a value shown here must also be compared in show() or be part of the key.
void StationTile::paintContent(QPainter &painter, const QColor &accent, bool alarm)
{
    const Palette &palette = m_theme.palette();

    const int w = width() - 2 * padding;
    const QColor text = m_bed.stale ? palette.secondaryText : palette.text;
    int y = padding;

    // Label and the alert's mark.
    QString mark = m_texts.alertMark;
    int markWidth = 0;
    if (!mark.isEmpty()) {
        const QFont font = m_theme.font(Theme::labelSmall);
        // The mark is measured first because the label gets what is left: with a mark of 40 pixels
        // and w = 194, the mark takes 52 and the label 194 - 52 - 4 = 138.
        markWidth = QFontMetrics(font).horizontalAdvance(mark) + 12;
        const QRect markRect(width() - padding - markWidth, y, markWidth, 20);
        const bool escalated = m_bed.escalated;
        QPainterPath pill;
        pill.addRoundedRect(markRect, 10, 10);
        painter.fillPath(pill, escalated ? palette.redText : palette.outline);
        drawText(painter, markRect, font, escalated ? palette.onPrimary : palette.text, mark,
                 Qt::AlignCenter);
    }
    drawText(painter, QRect(padding, y, w - markWidth - 4, 20), m_theme.font(Theme::titleSmall),
             text, m_texts.label);
    y += 22;

    // The countdown (painted over the picture: it changes every second).
    y += 28;

    // The state chip: icon and word in the tone's colour, on a tint of it. The word's width is
    // rounded up and given a pixel to spare: elision measures the shaped text, which may come out
    // a fraction wider than the rounded advance, and would then cut a word that fits.
    {
        QFont font = m_theme.font(Theme::labelMedium);
        const auto advance = [&](const QFont &f) {
            return qCeil(QFontMetricsF(f).horizontalAdvance(m_texts.chip)) + 1;
        };
        // Steps down to the smaller font when the words do not fit; if they are still too wide,
        // the chip stops at w and drawText() elides them.
        if (advance(font) + chipOverhead > w)
            font = m_theme.font(Theme::labelSmall);
        const int chipWidth = std::min(w, advance(font) + chipOverhead);
        const QRect chip(padding, y, chipWidth, 24);
        QPainterPath pill;
        pill.addRoundedRect(chip, 12, 12);
        painter.fillPath(pill, blendOver(accent, alarm ? 60 : 30, palette.surface));
        paintMaterialIcon(painter, m_theme, QRectF(chip.left() + 5, chip.top() + 3, 18, 18),
                          m_texts.chipIcon, 16, accent);
        // The text gets the chip's width less 26 on the left and 5 on the right. Words of 80
        // pixels make an advance of 81 and a chip of 113, which leaves 82 for them.
        drawText(painter, chip.adjusted(chipOverhead - 6, 0, -5, 0), font, accent, m_texts.chip);
    }
    y += 28;

    // The map, and beside it posture, risk and data state.
    // The map's cells are painted over the picture (they change every second); without a map
    // its place is marked.
    Q_ASSERT(y == mapTop);
    if (!m_bed.map) {
        painter.setPen(QPen(palette.outline, 1, Qt::DashLine));
        // drawRect() strokes one pixel beyond the rectangle's width and height, hence the
        // correction.
        painter.drawRect(mapRect().adjusted(0, 0, -1, -1));
    }
    const int sideX = padding + mapSize + 8;
    const int sideW = width() - padding - sideX;
    const QFont small = m_theme.font(Theme::bodySmall);
    drawText(painter, QRect(sideX, y, sideW, 16), small, text, m_texts.posture);
    // The risk is optional inside an optional state, so both are tested before the colour is taken
    // from it.
    if (!m_texts.risk.isEmpty() && m_bed.state && m_bed.state->risk) {
        const QColor risk = riskColor(*m_bed.state->risk);
        painter.setBrush(risk);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(sideX, y + 21, 9, 9));
        drawText(painter, QRect(sideX + 14, y + 16, sideW - 14, 18), small, text, m_texts.risk);
    }
    const bool dataProblem = m_bed.data != StationDataState::live;
    drawText(painter, QRect(sideX, y + 33, sideW, 28),
             m_theme.font(Theme::labelSmall), dataProblem ? palette.redText : palette.secondaryText,
             m_texts.data, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    y += mapSize + 6;

    // The last turn and how it became known.
    drawText(painter, QRect(padding, y, w, 32), small, text, m_texts.lastTurn,
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    y += 34;

    // Marks: simulated, replay, stale, two beds with one ID, a clock far off.
    if (!m_texts.marks.isEmpty()) {
        // Placed from the bottom edge, not from y. In a tile 214 high it starts at 186, below the
        // last turn's text, which ends at 182.
        const QRect band(padding - 4, height() - padding - 18, w + 8, 18);
        QPainterPath pill;
        pill.addRoundedRect(band, 6, 6);
        // The not-live band uses the same series colour as the hatching; other marks get amber.
        const QColor bandColor = m_texts.notLive ? palette.sensorSeries[2] : palette.amber;
        painter.fillPath(pill, bandColor);
        drawText(painter, band.adjusted(6, 0, -6, 0), m_theme.font(Theme::labelSmall),
                 palette.onPrimary, m_texts.marks.join(QStringLiteral(" · ")));
    }
}

void StationTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile does nothing, so a press can be abandoned by dragging away. A
    // slot must not delete the tile directly, because the base handler still runs on it after the
    // signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated(m_bed.id);
    QWidget::mouseReleaseEvent(event);
}

void StationTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space) {
        // Returns without the base handler, which would ignore the key and so pass it on to the
        // parent widget.
        emit activated(m_bed.id);
        return;
    }
    QWidget::keyPressEvent(event);
}
