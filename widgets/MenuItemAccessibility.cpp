#include "widgets/MenuItemAccessibility.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace widgets {

MenuItemAccessibility::MenuItemAccessibility(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool MenuItemAccessibility::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide)
        return false;
    const auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        // Only an interface made already is found: no factory makes one for an action.
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
    return false;
}

} // namespace widgets
