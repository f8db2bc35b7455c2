#include "widgets/OuterSize.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define DRAVIK_HAVE_XCB 1
#endif

namespace widgets {

OuterSize::OuterSize(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer)
{
    asked_.append(window_.size());
    Fit();
    window_.installEventFilter(this);
    // A desktop that frames the window where it already is moves and resizes nothing; the exposure of
    // the framed window comes all the same.
    if (QWindow* handle = window_.windowHandle())
        handle->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool OuterSize::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // A size no fit asked for is the operator's (or the desktop's own): from then on it stays.
        if (!asked_.contains(static_cast<QResizeEvent*>(event)->size())) {
            Release();
            break;
        }
        Refit();
        break;
    case QEvent::Move:
    case QEvent::Expose:
        Refit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool OuterSize::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef DRAVIK_HAVE_XCB
    // A frame drawn anew around a window that stays put comes with no event of the window's, only with
    // a change of its frame-extents property.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY ||
        static_cast<const xcb_property_notify_event_t*>(message)->window != window_.internalWinId())
        return false;
    // Qt reads the property only after this filter has seen it.
    QMetaObject::invokeMethod(this, &OuterSize::Refit, Qt::QueuedConnection);
#else
    static_cast<void>(eventType);
    static_cast<void>(message);
#endif
    return false;
}

QMargins OuterSize::Frame() const
{
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void OuterSize::Refit()
{
    if (!released_ && Frame() != fitted_)
        Fit();
}

void OuterSize::Fit()
{
    fitted_ = Frame();
    const QSize client = outer_.shrunkBy(fitted_);
    if (!asked_.contains(client))
        asked_.append(client);
    QRect outer(window_.frameGeometry().topLeft(), outer_);
    if (const QScreen* screen = window_.screen())
        outer.moveCenter(screen->availableGeometry().center());
    // Placed by its client area, from the frame just read: the window's own idea of its frame lags
    // behind until the desktop's next notice.
    window_.setGeometry(QRect(outer.topLeft() + QPoint(fitted_.left(), fitted_.top()), client));
}

void OuterSize::Release()
{
    if (released_)
        return;
    released_ = true;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    window_.removeEventFilter(this);
    if (QWindow* handle = window_.windowHandle())
        handle->removeEventFilter(this);
}

} // namespace widgets
