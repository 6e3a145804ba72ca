#pragma once

#include <QWidget>

class PremiumCard;
class QVBoxLayout;
class SectionHeader;
class Theme;

// The base of the dashboard's card panels (pressure map, load distribution, recommendations,
// history): the panel is one white card edge to edge, and the card opens with a section header
// (title, subtitle and a trailing badge, pill or selector) and a gap. A panel builds only what
// comes below the header, in contentLayout().
class CardPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardPanel)

public:
    static constexpr int cardPadding = 20;

    SectionHeader *header() const { return m_header; }

protected:
    explicit CardPanel(const Theme &theme, QWidget *parent = nullptr);

    // Opens the card with the header, `trailing` at its end (the header takes ownership), and
    // `gapBelow` pixels before the content. Called once, by the panel's constructor, before it
    // adds its content.
    void addHeader(QWidget *trailing, int gapBelow);

    // The card's column, below the header.
    QVBoxLayout *contentLayout() const;
    PremiumCard *card() const { return m_card; }

private:
    const Theme &m_theme;
    PremiumCard *m_card;
    SectionHeader *m_header = nullptr;
};
