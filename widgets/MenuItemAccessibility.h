#pragma once

// Keeps what assistive technology finds of menu items true to the menu that shows them. Qt makes a menu
// item's accessible interface once per action and keeps it while the action lives, tied to the menu that
// first showed it; an action shown again in a later menu (the context menus build a new menu each time)
// would be found through an interface whose menu is gone, and a reader's questions about it are refused.
// When a menu closes, the interfaces of its items are let go, so the next menu makes fresh ones.

#include <QObject>

namespace widgets {

class MenuItemAccessibility : public QObject {
    Q_OBJECT

public:
    /// Watches every menu of the application while it lives.
    explicit MenuItemAccessibility(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace widgets
