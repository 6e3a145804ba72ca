/*
 * Paints a one-zone tile with a name, a value and a progress bar, choosing the longest wording of
 * the name that fits. The setters store state and request a repaint, and the paint handler reads
 * that state back. The name's box is worked out in one place, used both by the painter and by the
 * queries about the displayed name, so their answers match the screen. Those answers depend on the
 * current width, value and compact mode, so they hold only until one of these changes.
 */
#include "views/widgets/care_zone_tile.h"

#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/theme.h"

#include <QPainter>

#include <algorithm>

QString fittedLabel(const QString &full, const QStringList &shorter, const QFontMetrics &metrics,
                    int width)
{
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    // The order of the list is the order of preference: the first wording that fits wins, even if
    // a later one is also narrow enough. Empty wordings are passed over, since they would always
    // fit and blank the label.
    for (const QString &wording : shorter) {
        if (!wording.isEmpty() && metrics.horizontalAdvance(wording) <= width)
            return wording;
    }
    // Nothing fits whole here, so the last wording is cut. An empty list, or one ending in an
    // empty string, falls back to cutting the full text.
    const QString last = shorter.isEmpty() || shorter.last().isEmpty() ? full : shorter.last();
    return metrics.elidedText(last, Qt::ElideRight, width);
}

CareZoneTile::CareZoneTile(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CareZoneTile::set(const QString &name, const QString &value, double fraction,
                       bool underPressure, bool longest, bool known)
{
    // Reset before the comparison below, so that repeated calls without data compare equal
    // whatever fraction or flags come with them.
    if (!known) {
        fraction = 0.0;
        underPressure = false;
        longest = false;
    }
    if (name == m_name && value == m_value && fraction == m_fraction
        && underPressure == m_underPressure && longest == m_longest && known == m_known)
        return;
    m_known = known;
    m_name = name;
    m_value = value;
    // The bar's width is multiplied by this, so a run past the interval, say 1.3, is held at 1.0
    // and the bar stays inside its track.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    m_underPressure = underPressure;
    m_longest = longest;
    // Painted, not made of labels: the zone and its time are given to assistive technology here.
    setAccessibleValue(this, name, value);
    setToolTip(name);
    update();
}

void CareZoneTile::setShortName(const QString &shortName)
{
    if (shortName == m_shortName)
        return;
    m_shortName = shortName;
    update();
}

QFont CareZoneTile::nameFont() const
{
    return m_theme.font(Theme::labelMedium);
}

QRectF CareZoneTile::nameBox() const
{
    // The insets must match those in paintEvent, or the name would be measured against a different
    // box from the one it is drawn beside. A tile 150 wide leaves 150 - 2 - 20 = 128.
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1).adjusted(10, 6, -10, -6);
    // The longest zone's value is bold and so usually wider, which can leave less room for the
    // name in compact mode.
    const QFont valueFont
        = m_theme.font(Theme::labelLarge, m_longest ? QFont::Bold : QFont::Medium);
    // Stacked, the value keeps its words and the zone's name gives way.
    const int valueWidth = std::min(QFontMetrics(valueFont).horizontalAdvance(m_value) + 1,
                                    std::max(0, int(inner.width()) - 60));
    // With 128 inside, the value gets at most 128 - 60 = 68, so after the gap of 8 the name keeps
    // at least 52. Uncompacted, the name has the line to itself.
    const qreal nameWidth = m_compact ? inner.width() - valueWidth - 8 : inner.width();
    return {inner.left(), inner.top(), nameWidth, m_compact ? 20.0 : 16.0};
}

QString CareZoneTile::displayedName() const
{
    const QStringList shorter = m_shortName.isEmpty() ? QStringList() : QStringList{m_shortName};
    return fittedLabel(m_name, shorter, QFontMetrics(nameFont()), int(nameBox().width()));
}

bool CareZoneTile::isNameElided() const
{
    const QString shown = displayedName();
    // fittedLabel returns a wording untouched when it fits, so text equal to neither name must
    // have been cut.
    return shown != m_name && shown != m_shortName;
}

bool CareZoneTile::canShowNameWhole() const
{
    // Measures with the same font and truncated width as displayedName, so the two agree on what
    // fits.
    const QFontMetrics metrics(nameFont());
    const int width = int(nameBox().width());
    return metrics.horizontalAdvance(m_name) <= width
           || (!m_shortName.isEmpty() && metrics.horizontalAdvance(m_shortName) <= width);
}

void CareZoneTile::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Both size hints depend on the mode, so the parent layout has to ask for them again; a
    // repaint alone would keep the old height.
    updateGeometry();
    update();
}

QSize CareZoneTile::sizeHint() const
{
    return {150, m_compact ? compactTileHeight : tileHeight};
}

QSize CareZoneTile::minimumSizeHint() const
{
    return {80, m_compact ? compactTileHeight : tileHeight};
}

QColor CareZoneTile::valueColor() const
{
    // Relief is said in the green's text tone: the accent itself is too light for words.
    const Palette &palette = m_theme.palette();
    // Unknown is tested first: set() also clears the pressure flag for missing data, which would
    // otherwise show as relieved green.
    return !m_known ? palette.secondaryText : m_underPressure ? palette.text : palette.greenText;
}

void CareZoneTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = m_theme.palette();
    BoxStyle style = outlinedSurfaceStyle(palette, 10, false);
    if (m_longest) {
        style.border = palette.orange;
        style.borderWidth = 2;
    }
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintBox(painter, box, style);

    const QRectF inner = box.adjusted(10, 6, -10, -6);
    const QFont valueFont
        = m_theme.font(Theme::labelLarge, m_longest ? QFont::Bold : QFont::Medium);
    const QFontMetrics big(valueFont);
    const QRectF name = nameBox();
    // Undoes the split made in nameBox: with 128 inside and a name of 52, the value gets 128 - 52
    // - 8 = 68.
    const int valueWidth = m_compact ? int(inner.width() - name.width() - 8) : int(inner.width());
    painter.setFont(nameFont());
    painter.setPen(palette.secondaryText);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, displayedName());
    painter.setFont(valueFont);
    painter.setPen(valueColor());
    const QRectF valueBox = m_compact
                                ? QRectF(inner.right() - valueWidth, inner.top(), valueWidth, 20)
                                : QRectF(inner.left(), inner.top() + 16, inner.width(), 20);
    painter.drawText(valueBox, (m_compact ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                     big.elidedText(m_value, Qt::ElideRight, int(valueBox.width())));

    // The bar: this run against the interval, full once the interval has passed.
    const QRectF track(inner.left(), inner.bottom() - 4, inner.width(), 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.outline);
    painter.drawRoundedRect(track, 2, 2);
    // Only a run in progress fills the track. Red for a full interval outranks the longest zone's
    // orange, and cyan is left for the rest. A fraction of 0.5 on a track of 128 fills 64.
    if (m_underPressure && m_fraction > 0) {
        painter.setBrush(m_fraction >= 1.0 ? palette.red
                         : m_longest       ? palette.orange
                                           : palette.cyan);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_fraction, 4), 2,
                                2);
    }
}
