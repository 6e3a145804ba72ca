#pragma once

#include <QAbstractButton>

// The base of the painted selectors that are buttons: the choice chip, the posture option and the
// language selector. It owns, once, what they share beyond their look:
// - the keyboard: Tab and a click give the focus, Space presses as on any button, and the arrow
//   keys move the focus to the neighbouring control (the button's own handling, kept as is);
// - the pointer: a pointing hand, and hover tracking for the wash each one paints;
// - the selection a selector shows, which it never changes itself when clicked: whoever owns the
//   state sets `selected`;
// - what a screen reader says: its name (the button's text unless a name is given) and what
//   choosing it does, each raising an accessibility event only when it really changes.
class SelectorButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectorButton)

public:
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    void setSpokenName(const QString &name);
    void setSpokenDescription(const QString &description);

protected:
    explicit SelectorButton(QWidget *parent = nullptr);

    // The selection just changed: the look follows it here (the repaint is asked for after).
    virtual void selectionChanged() {}

private:
    bool m_selected = false;
};
