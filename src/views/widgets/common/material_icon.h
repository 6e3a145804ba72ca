#pragma once

#include "views/widgets/common/theme.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QPainter;

// Draws the glyph of the icon font whose ligature is `name` ("event_seat"), centred in `rect` at
// `pixelSize`. Draws nothing when the theme has no icon font, so a missing font never shows the
// ligature as plain letters.
void paintMaterialIcon(QPainter &painter, const Theme &theme, const QRectF &rect,
                       const QString &name, int pixelSize, const QColor &color);

// The same glyph as an icon for buttons and menus, sharp at every size and pixel ratio.
QIcon materialIcon(const Theme &theme, const QString &name, const QColor &color);

// A square widget showing one icon glyph.
class MaterialIcon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaterialIcon)

public:
    MaterialIcon(const Theme &theme, const QString &name, int size, const QColor &color,
                 QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    int iconSize() const { return m_size; }

    void setName(const QString &name);
    void setColor(const QColor &color);
    void setIconSize(int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    QString m_name;
    int m_size;
    QColor m_color;
};
