#include "widgets/PopupActivation.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace widgets {

namespace {

bool IsPopup(const QWindow* window)
{
    return window && window->type() == Qt::Popup;
}

} // namespace

PopupActivation::PopupActivation(QWidget* window) : QObject(window), window_(window)
{
    // The window's native window is made only when it is first shown: watched through the application.
    qApp->installEventFilter(this);
}

bool PopupActivation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return false;
    QWindow* focus = QGuiApplication::focusWindow();
    if (window != window_->windowHandle()) {
        if (IsPopup(window)) {
            // Into a popup; out of one to elsewhere than the window or another popup, and the window's
            // next focus-in is a true activation.
            if (event->type() == QEvent::FocusIn)
                inPopup_ = true;
            else if (focus != window_->windowHandle() && !IsPopup(focus))
                inPopup_ = false;
        }
        return false;
    }
    // The window's own handling of these is only the accessibility event, but for a focus-in by Tab,
    // which a popup's close never is.
    if (event->type() == QEvent::FocusOut) {
        inPopup_ = IsPopup(focus);
        return inPopup_;
    }
    if (event->type() == QEvent::FocusIn && inPopup_) {
        inPopup_ = false;
        return true;
    }
    return false;
}

} // namespace widgets
