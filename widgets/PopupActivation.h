#pragma once

// Keeps a window's menus from telling assistive technology that the window was activated again. The
// keyboard goes to a menu while it shows and back to the window when it closes; Qt tells each of those
// moves as the window's activation, and a screen reader that hears the window activated names it again
// ("Dravik Demo frame") over the menu item chosen or the control the focus returns to. The window never
// stopped being the active one: those two moves are kept from assistive technology.

#include <QObject>

class QWidget;

namespace widgets {

class PopupActivation : public QObject {
    Q_OBJECT

public:
    explicit PopupActivation(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    // The keyboard went to a popup: the window's next focus-in is its return.
    bool inPopup_ = false;
};

} // namespace widgets
