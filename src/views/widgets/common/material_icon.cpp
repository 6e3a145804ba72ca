/*
 * Draws icons as text in the icon font. Both the QIcon engine and the widget end in
 * paintMaterialIcon(), which does nothing without an icon font, a name or a positive size. The
 * engine keeps its own theme and a fixed colour, while the widget refers to the caller's theme and
 * recolours itself on a theme change event.
 */
#include "views/widgets/common/material_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

// Paints the glyph afresh for every requested size, so icons stay sharp on high-density screens.
class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(const Theme &theme, QString name, QColor color)
        : m_theme(theme)
        , m_name(std::move(name))
        , m_color(color)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // A disabled icon keeps 38 % of the colour's own alpha, so a half transparent colour ends
        // at 19 %.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        paintMaterialIcon(*painter, m_theme, rect, m_name, qMin(rect.width(), rect.height()),
                          color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // 24 x 24 at scale 2 makes 48 x 48 pixels; with the ratio set before painting, the painter
        // still works in 24 x 24 units.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap holds undefined pixels until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_theme, m_name, m_color); }

private:
    // The engine copies the theme: a QIcon can outlive the widget that made it.
    Theme m_theme;
    QString m_name;
    QColor m_color;
};

} // namespace

void paintMaterialIcon(QPainter &painter, const Theme &theme, const QRectF &rect,
                       const QString &name, int pixelSize, const QColor &color)
{
    if (!theme.hasIconFont() || name.isEmpty() || pixelSize <= 0)
        return;
    // Keeps the caller's font, pen and render hints, which are changed below.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(theme.iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, name);
    painter.restore();
}

QIcon materialIcon(const Theme &theme, const QString &name, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(theme, name, color));
}

// The theme is held by reference, so it must outlive the widget.
MaterialIcon::MaterialIcon(const Theme &theme, const QString &name, int size, const QColor &color,
                           QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_name(name)
    , m_size(size)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MaterialIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void MaterialIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void MaterialIcon::setIconSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The size hints follow m_size, so the layout has to ask again; a repaint alone would keep the
    // old space.
    updateGeometry();
    update();
}

QSize MaterialIcon::sizeHint() const
{
    return {m_size, m_size};
}

QSize MaterialIcon::minimumSizeHint() const
{
    return sizeHint();
}

void MaterialIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centres the glyph's square even when the widget is given a size other than m_size.
    const QRectF square(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0),
                        QSizeF(m_size, m_size));
    paintMaterialIcon(painter, m_theme, square, m_name, m_size, m_color);
}

bool MaterialIcon::event(QEvent *event)
{
    // A colour copied from the old palette becomes the same role's colour in the new one.
    if (const ThemeChangeEvent *change = asThemeChange(event)) {
        // Repaints only if the translated colour differs from the current one.
        setColor(change->translated(m_color));
        return true;
    }
    return QWidget::event(event);
}
