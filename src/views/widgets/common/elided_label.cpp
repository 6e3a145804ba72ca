/*
 * Wraps, shrinks and elides text for a given width, then paints the result. Size queries,
 * displayed-line queries and painting all go through layOut(), so the height reported for a width
 * matches the lines drawn at it. layOut() answers from a small cache of widths and otherwise has
 * computeLayout() try wordings and sizes, each tested by wrap(). Whatever alters the wrapped
 * result must end in textChanged(), which empties the cache; colour and alignment only need a
 * repaint.
 */
#include "views/widgets/common/elided_label.h"

#include "views/widgets/common/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth() instead of relying on the hint's height alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const QColor &color, int maxLines,
                         QWidget *parent)
    : ElidedLabel(parent)
{
    m_text = text;
    m_color = color;
    m_maxLines = std::max(1, maxLines);
    // Comes after the fields because a font change reaches textChanged(), which reads m_text.
    setFont(font);
}

void ElidedLabel::setText(const QString &text)
{
    // The empty list drops alternatives that belonged to the previous text.
    setText(text, {});
}

void ElidedLabel::setText(const QString &text, const QStringList &alternatives)
{
    if (text == m_text && alternatives == m_alternatives)
        return;
    m_text = text;
    m_alternatives = alternatives;
    textChanged();
}

void ElidedLabel::setMinimumPixelSize(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == m_minimumPixelSize)
        return;
    m_minimumPixelSize = pixels;
    textChanged();
}

void ElidedLabel::setFullTextToolTip(bool enabled)
{
    m_fullTextToolTip = enabled;
    setToolTip(enabled ? m_text : QString());
}

void ElidedLabel::setTextFont(const QFont &font)
{
    // No refresh is needed here: QWidget reports the new font as a FontChange event, and
    // changeEvent() does the rest.
    setFont(font);
}

void ElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setMaxLines(int maxLines)
{
    maxLines = std::max(1, maxLines);
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    textChanged();
}

void ElidedLabel::setLineHeight(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == m_lineHeight)
        return;
    m_lineHeight = pixels;
    textChanged();
}

void ElidedLabel::setHorizontalAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since paintEvent() centres each line within its own height.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::textChanged()
{
    // A width of -1 marks a slot as empty, so the next request at a real width computes afresh.
    for (CachedLayout &entry : m_cache)
        entry.width = -1;
    m_nextCacheSlot = 0;
    m_naturalWidth = -1;
    setAccessibleName(m_text);
    if (m_fullTextToolTip && toolTip() != m_text)
        setToolTip(m_text);
    updateGeometry();
    update();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        textChanged();
    QWidget::changeEvent(event);
}

int ElidedLabel::lineHeight() const
{
    return lineHeightFor(font());
}

int ElidedLabel::lineHeightFor(const QFont &font) const
{
    // A set line height applies to every type size tried, so shrinking the type then makes lines
    // narrower but not lower.
    if (m_lineHeight > 0)
        return m_lineHeight;
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

QFont ElidedLabel::fontAt(int pixelSize) const
{
    QFont result = font();
    if (pixelSize > 0)
        result.setPixelSize(pixelSize);
    return result;
}

const ElidedLabel::Laid &ElidedLabel::layOut(int width) const
{
    for (const CachedLayout &entry : m_cache) {
        if (entry.width == width)
            return entry.laid;
    }
    // Slots are reused in turn, so a fifth width replaces the oldest. The returned reference
    // points into the cache and may be overwritten by a later miss; do not hold it across another
    // layOut() call.
    CachedLayout &slot = m_cache[std::size_t(m_nextCacheSlot)];
    m_nextCacheSlot = (m_nextCacheSlot + 1) % cachedWidthCount;
    slot.laid = computeLayout(width);
    slot.width = width;
    return slot.laid;
}

ElidedLabel::Laid ElidedLabel::computeLayout(int width) const
{
    // Full text first, then each shorter wording; within each, the font's size first, then
    // smaller type. The first that fits whole wins; otherwise the last wording, elided at the
    // smallest size.
    QStringList wordings {m_text};
    wordings.append(m_alternatives);
    const int ownSize = font().pixelSize();
    // With a 16-pixel font and a minimum of 12, each wording is tried at 16, 15, 14, 13 and 12. A
    // minimum above the font's size is capped to that size. A font set in points reports -1 as its
    // pixel size, so each wording gets one try and no shrinking.
    const int smallest =
        m_minimumPixelSize > 0 && ownSize > 0 ? std::min(m_minimumPixelSize, ownSize) : ownSize;
    Laid laid;
    for (const QString &wording : std::as_const(wordings)) {
        for (int size = ownSize; size >= smallest; --size) {
            // Size 0 stands for the widget's own font, which fontAt() then returns unchanged.
            laid = wrap(wording, fontAt(size == ownSize ? 0 : size), width);
            laid.pixelSize = size == ownSize ? 0 : size;
            if (!laid.elided)
                return laid;
            if (size <= 0)
                break;
        }
    }
    return laid;
}

ElidedLabel::Laid ElidedLabel::wrap(const QString &text, const QFont &font, int width) const
{
    Laid laid;
    laid.lineHeight = lineHeightFor(font);
    const QFontMetricsF metrics(font);
    const qreal available = std::max(1, width);
    // Explicit line breaks in the text are honoured; each paragraph then wraps at words.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && laid.lines.size() < m_maxLines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // A single word wider than the line is broken inside the word instead of running past the
        // edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool more = true;
        while (more) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(available);
            const bool lastAllowed = laid.lines.size() == m_maxLines - 1;
            const int end = line.textStart() + line.textLength();
            // Text may remain in this paragraph or in later ones. With two lines allowed,
            // "one\ntwo\nthree" fills the second line with "two" while a paragraph is still left,
            // so it is shown as "two…".
            if (lastAllowed && (end < paragraph.size() || p < paragraphs.size() - 1)) {
                // Everything left goes on this line, elided.
                const QString rest = paragraph.mid(line.textStart());
                // The added ellipsis marks the loss even when the rest of this paragraph fits and
                // only later paragraphs are dropped; elidedText() would return a fitting text
                // unmarked.
                laid.lines.append(
                    metrics.elidedText(rest + QStringLiteral("\u2026"), Qt::ElideRight, available));
                laid.elided = true;
                more = false;
                break;
            }
            // Trimming removes the space a wrap leaves at the line's end, which would shift
            // right-aligned or centred text.
            laid.lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
            more = end < paragraph.size();
        }
        layout.endLayout();
        if (paragraph.isEmpty() && laid.lines.size() < m_maxLines && laid.lines.isEmpty())
            laid.lines.append(QString());
    }
    // There is at least one line, so an empty label still has the height of one.
    if (laid.lines.isEmpty())
        laid.lines.append(QString());
    return laid;
}

QStringList ElidedLabel::displayedLines(int width) const
{
    return layOut(width).lines;
}

bool ElidedLabel::isElided(int width) const
{
    return layOut(width).elided;
}

int ElidedLabel::displayedPixelSize(int width) const
{
    const int size = layOut(width).pixelSize;
    return size > 0 ? size : font().pixelSize();
}

qreal ElidedLabel::naturalTextWidth() const
{
    if (m_naturalWidth >= 0)
        return m_naturalWidth;
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    // Measures the full text at the font's own size; alternatives and smaller type do not affect
    // the natural width.
    for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    m_naturalWidth = widest;
    return widest;
}

QSize ElidedLabel::sizeHint() const
{
    // Rounding up plus one spare pixel keeps a text that just fits from wrapping at its own hint:
    // 80.2 becomes 82.
    const int width = int(std::ceil(naturalTextWidth())) + 1;
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the label, which then wraps or elides.
    return {0, lineHeight()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return true;
}

int ElidedLabel::heightForWidth(int width) const
{
    const Laid &laid = layOut(width);
    return int(laid.lines.size()) * laid.lineHeight;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Laid laid = layOut(width());
    painter.setFont(fontAt(laid.pixelSize));
    painter.setPen(m_color);
    const QStringList &lines = laid.lines;
    const int step = laid.lineHeight;
    int y = 0;
    // Lines stack from the top, so any extra height stays empty below them.
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), step),
                         int(m_alignment | Qt::AlignVCenter | Qt::TextSingleLine), line);
        y += step;
    }
}

bool ElidedLabel::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        setColor(change->translated(m_color));
        return true;
    }
    return QWidget::event(event);
}
