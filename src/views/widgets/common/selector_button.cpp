/*
 * Holds the shared selection and spoken texts of painted buttons, with setters that ignore an
 * unchanged value.
 */
#include "views/widgets/common/selector_button.h"

SelectorButton::SelectorButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void SelectorButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Runs after the value is stored, so an override can already read isSelected().
    selectionChanged();
    update();
}

void SelectorButton::setSpokenName(const QString &name)
{
    if (accessibleName() != name)
        setAccessibleName(name);
}

void SelectorButton::setSpokenDescription(const QString &description)
{
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
}
