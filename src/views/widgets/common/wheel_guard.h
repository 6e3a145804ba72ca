#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a value nobody chose to edit. A spin box or combo box under
// the pointer while the page scrolls would otherwise take the wheel and change a care plan (an
// interval, a threshold) by accident. A guarded box takes focus only by click or Tab
// (Qt::StrongFocus) and takes wheel events only while it has that focus; otherwise the wheel goes
// on to the box's parents, so the page scrolls as the carer meant.
class WheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelGuard)

public:
    explicit WheelGuard(QObject *parent = nullptr);

    // Guards every spin box and combo box inside `root` (and `root` itself). The guard belongs to
    // `root`; calling it again for the same root guards boxes added since.
    static void protect(QWidget *root);
    // Whether `box` is guarded: its focus policy and the filter are both in place.
    static bool isProtected(const QWidget *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
