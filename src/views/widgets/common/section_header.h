#pragma once

#include "views/widgets/common/theme.h"

#include <QWidget>

class ElidedLabel;
class TwoArrangementLayout;

// The heading of a panel: a title, a subtitle of at most two lines, and a trailing element (a
// badge, pill or selector). From 430 wide the trailing element sits to the right of the title,
// tops aligned; below that it sits above the title, at the left.
class SectionHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionHeader)

public:
    static constexpr int rowBreakpoint = 430;
    static constexpr int rowGap = 12;
    static constexpr int stackGap = 10;

    // `trailing` is always present; the header takes ownership.
    SectionHeader(const Theme &theme, QWidget *trailing, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

    QWidget *trailing() const { return m_trailing; }
    QWidget *titleBlock() const { return m_titleBlock; }

    // Whether a header `width` wide puts the trailing element beside the title.
    static bool isRowLayout(int width);

private:
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    QWidget *m_titleBlock;
    QWidget *m_trailing;
    TwoArrangementLayout *m_layout;
};
