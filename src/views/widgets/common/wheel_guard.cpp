#include "views/widgets/common/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

constexpr const char *guardProperty = "varnelo.wheelGuard";

bool isValueBox(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr
           || qobject_cast<const QComboBox *>(widget) != nullptr;
}

} // namespace

WheelGuard::WheelGuard(QObject *parent)
    : QObject(parent)
{}

void WheelGuard::protect(QWidget *root)
{
    if (!root)
        return;
    auto *guard = root->findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new WheelGuard(root);
    QList<QWidget *> boxes = root->findChildren<QWidget *>();
    boxes.prepend(root);
    for (QWidget *box : std::as_const(boxes)) {
        if (!isValueBox(box) || box->property(guardProperty).toBool())
            continue;
        // The default (WheelFocus) would hand focus to a box the wheel merely passed over.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(guard);
        box->setProperty(guardProperty, true);
    }
}

bool WheelGuard::isProtected(const QWidget *box)
{
    return box && box->property(guardProperty).toBool() && box->focusPolicy() == Qt::StrongFocus;
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *box = qobject_cast<QWidget *>(watched);
    if (!box || box->hasFocus())
        return false;
    // Ignored and filtered out: the application hands the wheel on to the parents, up to the
    // scrolling page.
    event->ignore();
    return true;
}
