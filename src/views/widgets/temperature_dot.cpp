/*
 * Paints a solid disc over a blurred halo that is rendered once and then reused. paintEvent()
 * calls renderGlow() when the cached image is null or was made for another pixel ratio; setColor()
 * clears the image to force that, and a theme change goes through setColor() too. DotItem
 * separates layout size from widget size: the layout counts the bare dot, while the widget around
 * it is large enough for the halo.
 */
#include "views/widgets/temperature_dot.h"

#include "views/widgets/common/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The glow: the dot's colour at alpha 76, grown by 1 pixel and blurred with a radius of 8.
constexpr int glowAlpha = 76;
// The halo starts as a disc of radius 6.5 + 1 = 7.5, so some of it shows around the dot even
// before the blur.
constexpr qreal glowSpread = 1.0;
constexpr qreal glowBlurSigma = 4.0; // a blur radius of 8 reads as two standard deviations

// Reports 13 x 13 for every size the layout asks about, in place of the widget's own 33 x 33. As
// with QWidgetItem, deleting the item does not delete the widget.
class DotItem final : public QWidgetItem
{
public:
    explicit DotItem(TemperatureDot *dot)
        : QWidgetItem(dot)
    {}

    QSize sizeHint() const override { return dotSize(); }
    QSize minimumSize() const override { return dotSize(); }
    QSize maximumSize() const override { return dotSize(); }
    Qt::Orientations expandingDirections() const override { return {}; }

    // Centres the dot in the cell, then grows the rectangle by the glow on all sides. A 13 x 13
    // cell at (100, 50) has its centre at (106, 56), so the dot starts at (100, 50) and the widget
    // at (90, 40) with a side of 33.
    void setGeometry(const QRect &rect) override
    {
        const int extent = TemperatureDot::glowExtent;
        const QRect dot(rect.center()
                            - QPoint(TemperatureDot::diameter / 2, TemperatureDot::diameter / 2),
                        dotSize());
        widget()->setGeometry(dot.adjusted(-extent, -extent, extent, extent));
    }

private:
    static QSize dotSize() { return {TemperatureDot::diameter, TemperatureDot::diameter}; }
};

// Separable Gaussian blur of the alpha channel of a premultiplied image whose colour is uniform,
// so blurring alpha and rescaling the colour channels with it is exact.
void blurUniformColour(QImage &image, qreal sigma, QRgb colour)
{
    // Three standard deviations hold nearly all of the curve. Sigma 4 gives radius 12 and 25
    // weights; at pixel ratio 2 these become 24 and 49.
    const int radius = static_cast<int>(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
        total += kernel[i + radius];
    }
    // Scales the weights to a sum of 1, so that blurring spreads the alpha without adding to it.
    for (double &k : kernel)
        k /= total;

    const int w = image.width();
    const int h = image.height();
    // Both passes work in doubles, so rounding happens once, at the very end.
    std::vector<double> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<double> pass(alpha.size());
    // Horizontal pass. Pixels outside the image count as transparent, and the weights are not
    // rescaled for them, so the halo keeps fading towards the edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sx = x + i;
                if (sx >= 0 && sx < w)
                    sum += kernel[i + radius] * alpha[static_cast<size_t>(y) * w + sx];
            }
            pass[static_cast<size_t>(y) * w + x] = sum;
        }
    // Vertical pass. It reads only from `pass`, which is why the image can be overwritten row by
    // row.
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y + i;
                if (sy >= 0 && sy < h)
                    sum += kernel[i + radius] * pass[static_cast<size_t>(sy) * w + x];
            }
            const int a = std::clamp(static_cast<int>(std::lround(sum)), 0, 255);
            // The format stores colour already multiplied by alpha: red 200 at alpha 76 is written
            // as 60. Unscaled channels would make the faint rim far too bright.
            line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
        }
    }
}

} // namespace

TemperatureDot::TemperatureDot(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    // The glow lies over neighbouring widgets, which must still receive their clicks and hovers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the dot its full size even when no layout ever places it.
    resize(sizeHint());
}

void TemperatureDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    // A null image is the sign paintEvent() looks for; the new halo is rendered there, not here.
    m_glow = QImage();
    update();
}

QSize TemperatureDot::sizeHint() const
{
    const int side = diameter + 2 * glowExtent;
    return {side, side};
}

QLayoutItem *TemperatureDot::layoutItem()
{
    return new DotItem(this);
}

void TemperatureDot::renderGlow(qreal devicePixelRatio)
{
    // Rounded up so that a fractional ratio cuts nothing off: 33 x 1.25 = 41.25 needs 42 device
    // pixels.
    const int side = static_cast<int>(std::ceil((diameter + 2 * glowExtent) * devicePixelRatio));
    m_glow = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the blur would read them.
    m_glow.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur accesses the pixels directly.
        QPainter painter(&m_glow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor halo = m_color;
        halo.setAlpha(glowAlpha);
        painter.setBrush(halo);
        // The image still has ratio 1 here, so the painter does the scaling. Setting the image's
        // ratio before this point would apply it twice.
        painter.scale(devicePixelRatio, devicePixelRatio);
        const qreal centre = (diameter + 2 * glowExtent) / 2.0;
        const qreal radius = diameter / 2.0 + glowSpread;
        painter.drawEllipse(QPointF(centre, centre), radius, radius);
    }
    QColor halo = m_color;
    halo.setAlpha(255);
    // Sigma is scaled as well, because the blur counts in device pixels; otherwise the glow would
    // look tighter on dense screens.
    blurUniformColour(m_glow, glowBlurSigma * devicePixelRatio, halo.rgb());
    m_glow.setDevicePixelRatio(devicePixelRatio);
}

void TemperatureDot::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (m_glow.isNull() || !qFuzzyCompare(m_glow.devicePixelRatio(), ratio))
        renderGlow(ratio);

    QPainter painter(this);
    const QSizeF full(diameter + 2 * glowExtent, diameter + 2 * glowExtent);
    // Centres the drawing if the widget has another size than its hint; at 33 x 33 the origin is
    // (0, 0).
    const QPointF origin((width() - full.width()) / 2.0, (height() - full.height()) / 2.0);
    painter.drawImage(origin, m_glow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const QPointF centre = origin + QPointF(full.width() / 2.0, full.height() / 2.0);
    painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
}

bool TemperatureDot::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        setColor(change->translated(m_color));
        return true;
    }
    return QWidget::event(event);
}
