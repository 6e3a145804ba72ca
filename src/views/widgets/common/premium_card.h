#pragma once

#include "views/widgets/common/theme.h"

#include <QWidget>

class QVBoxLayout;

// The white card every panel sits in: a 1-pixel outline, corners rounded at 20, a soft shadow,
// and `padding` around its content. The shadow is painted inside the widget (cardShadowMargins),
// so the content starts at padding plus that margin.
class PremiumCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PremiumCard)

public:
    explicit PremiumCard(const Theme &theme, int padding = 20, QWidget *parent = nullptr);

    // The card's single content widget; the card takes ownership. Replaces an earlier one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The column the content sits in, for panels that prefer to add several widgets.
    QVBoxLayout *contentLayout() const { return m_layout; }

    int padding() const { return m_padding; }

    // A 2-pixel outline in `color` that marks the card (an invalid colour returns to the plain
    // outline).
    void setAccent(const QColor &color);
    QColor accent() const { return m_accent; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    int m_padding;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QColor m_accent;
};
