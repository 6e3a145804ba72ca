#pragma once

#include <QLayout>
#include <QList>
#include <array>

// Base of the layouts that decide by the width they receive. A subclass computes the placement
// of its visible items for a width in one function, used both to answer heightForWidth and to
// place the items, so a scroll area always gets the height the items will really take.
class WidthLayout : public QLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidthLayout)

public:
    explicit WidthLayout(QWidget *parent = nullptr);
    ~WidthLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

protected:
    // Rectangles (relative to the top left of the content area) for the items in `visible`,
    // and the height they take, at content width `width`.
    struct Placement
    {
        QList<QRect> rects;
        int height = 0;
    };
    virtual Placement place(const QList<QLayoutItem *> &visible, int width) const = 0;
    // The content width the layout would like: by default the widest item's natural width.
    virtual int naturalWidth(const QList<QLayoutItem *> &visible) const;
    // The least content width that shows every item: by default the widest minimum width.
    virtual int minimumWidth(const QList<QLayoutItem *> &visible) const;

    // Items that take part (hidden widgets do not).
    QList<QLayoutItem *> visibleItems() const;
    // An item's preferred width, within its minimum and maximum.
    static int itemNaturalWidth(const QLayoutItem *item);
    // An item's height at a width: its height-for-width when it has one, else its size hint.
    static int itemHeight(const QLayoutItem *item, int width);

    void invalidateCache();

private:
    // One layout pass asks for the placement at a few widths (the natural width, the offered
    // width, then the geometry it settles on), and each answer asks every item in turn; a few
    // remembered widths spare repeating that until something changes.
    struct CachedPlacement
    {
        int width = -1;
        Placement placement;
    };
    static constexpr int cachedWidthCount = 4;
    const Placement &placementFor(int contentWidth) const;

    QList<QLayoutItem *> m_items;
    mutable std::array<CachedPlacement, cachedWidthCount> m_cache;
    mutable int m_nextCacheSlot = 0;
    mutable int m_cachedNaturalWidth = -1;
};
