/*
 * Lays one card over the panel's whole area and hands out the card's own column, so the header and
 * whatever a derived panel adds stack in one layout in the order they are added.
 */
#include "views/widgets/common/card_panel.h"

#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/section_header.h"

#include <QVBoxLayout>

CardPanel::CardPanel(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_card(new PremiumCard(theme, cardPadding))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
}

void CardPanel::addHeader(QWidget *trailing, int gapBelow)
{
    // A second call would stack another header and lose the pointer to the first.
    Q_ASSERT(!m_header);
    m_header = new SectionHeader(m_theme, trailing);
    contentLayout()->addWidget(m_header);
    contentLayout()->addSpacing(gapBelow);
}

QVBoxLayout *CardPanel::contentLayout() const
{
    return m_card->contentLayout();
}
