#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of text that is scaled down, as a whole, to fit the width it gets: never wrapped and
// never cut. At its natural size when there is room.
class FitLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FitLabel)

public:
    explicit FitLabel(QWidget *parent = nullptr);
    FitLabel(const QString &text, const QFont &font, const QColor &color,
             QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setHorizontalAlignment(Qt::Alignment alignment);

    // The factor the text is drawn at in a label `width` wide: 1 when it fits, less when not.
    qreal scaleForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal naturalTextWidth() const;
    void invalidateTextWidth() { m_naturalWidth = -1; }

    QString m_text;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    // Shaping the text is the costly part of every size query and paint; it changes only with the
    // text or the font.
    mutable qreal m_naturalWidth = -1;
};

// The factor that makes text `textWidth` wide fit in `available`: at most 1, never negative.
qreal fitScale(qreal textWidth, qreal available);
