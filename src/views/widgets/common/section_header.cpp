/*
 * Builds a panel heading from a title block and a trailing widget, and leaves their placement to a
 * layout that switches between a row and a stack by width. The title and subtitle setters write
 * straight to the labels, which hold the texts; no copy is kept here.
 */
#include "views/widgets/common/section_header.h"

#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/layout_math.h"
#include "views/widgets/common/two_arrangement_layout.h"

#include <QVBoxLayout>

// A null `trailing` is replaced by an empty widget, so the layout and trailing() have one to work
// with. The title may take three lines, the subtitle two.
SectionHeader::SectionHeader(const Theme &theme, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_title(new ElidedLabel(QString(), theme.font(Theme::titleLarge, QFont::ExtraBold),
                              theme.palette().text, 3))
    , m_subtitle(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                 theme.palette().secondaryText, 2))
    , m_titleBlock(new QWidget)
    , m_trailing(trailing ? trailing : new QWidget)
    , m_layout(new TwoArrangementLayout(this))
{
    m_title->setLineHeight(Theme::titleLarge.lineHeight);
    m_subtitle->setLineHeight(Theme::bodySmall.lineHeight);

    auto *block = new QVBoxLayout(m_titleBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(3);
    block->addWidget(m_title);
    block->addWidget(m_subtitle);

    m_layout->setBreakpoint(rowBreakpoint);
    // The title block takes the width that the trailing element's natural size leaves over.
    m_layout->setColumns(
        {{ArrangementColumn::Sizing::flexible, 0}, {ArrangementColumn::Sizing::natural, 0}});
    m_layout->setColumnGap(rowGap);
    m_layout->setStackGap(stackGap);
    m_layout->setRowAlignment(RowCrossAlignment::top);
    // The title block is first in the row but second in the stack; the trailing element is the
    // reverse.
    m_layout->addWidget(m_titleBlock, 0, 1, true);
    m_layout->addWidget(m_trailing, 1, 0, false);
}

void SectionHeader::setTitle(const QString &title)
{
    // Headings are read as written, even those holding digits ("8x8 pressure map").
    markFixedText(m_title);
    m_title->setText(title);
}

void SectionHeader::setSubtitle(const QString &subtitle)
{
    markFixedText(m_subtitle);
    m_subtitle->setText(subtitle);
}

QString SectionHeader::title() const
{
    return m_title->text();
}

QString SectionHeader::subtitle() const
{
    return m_subtitle->text();
}

bool SectionHeader::isRowLayout(int width)
{
    // Tests the same rowBreakpoint that the constructor gives the layout, so changing the constant
    // moves both.
    return usesRowArrangement(width, rowBreakpoint);
}
