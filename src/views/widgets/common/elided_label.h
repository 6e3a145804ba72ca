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

    // The lines shown at `width`, after wrapping and eliding; what a person reads.
    QStringList displayedLines(int width) const;
    bool isElided(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid
    {
        QStringList lines;
        bool elided = false;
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
    int lineHeight() const;
    qreal naturalTextWidth() const;
    void textChanged();

    QString m_text;
    QColor m_color = Qt::black;
    int m_maxLines = 1;
    int m_lineHeight = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable std::array<CachedLayout, cachedWidthCount> m_cache;
    mutable int m_nextCacheSlot = 0;
    mutable qreal m_naturalWidth = -1;
};
