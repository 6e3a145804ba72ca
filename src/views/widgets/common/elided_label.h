#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextOption>
#include <QWidget>
#include <array>

// Text that wraps at word boundaries onto at most `maxLines` lines; the last line ends with an
// ellipsis when the text does not fit. Its height follows its width (height for width), and its
// natural width is the text on one line.
//
// Before it elides, the label can try shorter wordings of the same text (alternatives, in order
// of preference) and smaller type down to a minimum pixel size; the first that fits whole is
// shown. `text()` is always the full text, which is also the accessible name and, when asked
// for, the tooltip.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, const QFont &font, const QColor &color, int maxLines,
                QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTextFont(const QFont &font);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setMaxLines(int maxLines);
    int maxLines() const { return m_maxLines; }
    // Line height in pixels; 0 keeps the font's own line spacing.
    void setLineHeight(int pixels);
    void setHorizontalAlignment(Qt::Alignment alignment);
    // Shorter wordings tried, in order, when the text does not fit; cleared by setText().
    void setText(const QString &text, const QStringList &alternatives);
    QStringList alternatives() const { return m_alternatives; }
    // Smaller type tried, one pixel at a time down to `pixels`, before eliding; 0 keeps the
    // font's size. Lines are then as high as the smaller font's line spacing.
    void setMinimumPixelSize(int pixels);
    // Whether the tooltip is the full text, so that a shortened or elided label can be read.
    void setFullTextToolTip(bool enabled);

    // The lines shown at `width`, after wrapping and eliding; what a person reads.
    QStringList displayedLines(int width) const;
    bool isElided(int width) const;
    // The pixel size of the type the text is shown in at `width`.
    int displayedPixelSize(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid
    {
        QStringList lines;
        bool elided = false;
        int pixelSize = 0; // 0: the widget font's own size
        int lineHeight = 0;
    };
    struct CachedLayout
    {
        int width = -1;
        Laid laid;
    };
    // Layouts ask for the height at several widths in one pass (natural width, the column width,
    // the final geometry), so a handful of widths are remembered, not just the last one.
    static constexpr int cachedWidthCount = 4;

    const Laid &layOut(int width) const;
    Laid computeLayout(int width) const;
    Laid wrap(const QString &text, const QFont &font, int width) const;
    QFont fontAt(int pixelSize) const;
    int lineHeight() const;
    int lineHeightFor(const QFont &font) const;
    qreal naturalTextWidth() const;
    void textChanged();

    QString m_text;
    QStringList m_alternatives;
    QColor m_color = Qt::black;
    int m_maxLines = 1;
    int m_lineHeight = 0;
    int m_minimumPixelSize = 0;
    bool m_fullTextToolTip = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable std::array<CachedLayout, cachedWidthCount> m_cache;
    mutable int m_nextCacheSlot = 0;
    mutable qreal m_naturalWidth = -1;
};
