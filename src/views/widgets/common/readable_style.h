#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

// The platform style with what it draws in shades of the window colour made readable in both
// themes. It outlines check boxes and radio buttons in a shade of the window, which on the dark
// theme's surfaces all but disappears (an unticked option must be seen to be an option); and it
// fills group frames a shade darker than the window, on which the grey notes inside fall under
// 4.5 : 1. Colours come from the application palette, so a theme change needs no new style.
class ReadableStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadableStyle)

public:
    ReadableStyle();

    // The border of an unticked indicator: the secondary text colour, at least 3 : 1 on the
    // surface in both themes.
    static QColor borderColor(const QPalette &palette);
    // A ticked indicator is filled with the highlight colour and marked in its text colour.
    static QColor checkedFill(const QPalette &palette);
    static QColor markColor(const QPalette &palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
