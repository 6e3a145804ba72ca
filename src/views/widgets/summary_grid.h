#pragma once

#include <QList>
#include <QWidget>

class AppLocalizations;
class ElidedLabel;
class FitLabel;
class MatReading;
class MaterialIcon;
class PremiumCard;
class RoundedBox;
class Theme;

// Column count of the summary grid for the width it receives: 1 below 320, 2 below 760, else 4.
int summaryGridColumns(int width);
// Width of one card: the grid's width less the 14-pixel gaps, shared equally.
qreal summaryCardWidth(int width);
// Height of every card: 104 with one column, 110 otherwise.
int summaryCardHeight(int width);

// The four headline cards at the top of the reading area: highest pressure, average pressure,
// highest clinical temperature and the time of the reading shown.
class SummaryGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SummaryGrid)

public:
    static constexpr int gap = 14;

    explicit SummaryGrid(const Theme &theme, QWidget *parent = nullptr);

    // `isReading` false: the reading is the empty one shown before the first, whose time is not a
    // reading time ("Last reading" shows "--").
    void refresh(const MatReading &reading, const AppLocalizations &l10n, bool isReading = true);

private:
    struct MetricCard
    {
        PremiumCard *card = nullptr;
        RoundedBox *iconTile = nullptr;
        MaterialIcon *icon = nullptr;
        FitLabel *value = nullptr;
        ElidedLabel *label = nullptr;
    };
    MetricCard makeCard(int index);
    // `spoken`: the figure in words for assistive technology, with its unit and band.
    void setCard(MetricCard &card, const QString &icon, const QString &label, const QString &value,
                 const QString &spoken, const QColor &accent);

    const Theme &m_theme;
    QList<MetricCard> m_cards;
};
