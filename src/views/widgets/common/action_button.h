#pragma once

#include "views/widgets/common/theme.h"

#include <QAbstractButton>

// The theme's buttons, painted: 40 high, corners rounded at 16, 24 of padding left and right, an
// icon of 18 and a gap of 8 before the text. Filled buttons are primary blue with white text;
// outlined buttons are white with a 1-pixel outline, dark text and icon, and at least 146 x 48.
class ActionButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionButton)

public:
    enum class Kind { filled, outlined };

    ActionButton(const Theme &theme, Kind kind, const QString &iconName, const QString &text,
                 QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The colour of its words and icon.
    QColor textColor() const;
    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Enter and Return press a focused button as Space does: keyboard users expect both.
    void keyPressEvent(QKeyEvent *event) override;

private:
    const Theme &m_theme;
    Kind m_kind;
    QString m_iconName;
    bool m_hovered = false;
};
