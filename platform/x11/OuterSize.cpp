#include "platform/x11/OuterSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace x11 {

namespace {

QRect CentredOuter(const QWidget& window, QSize outer)
{
    QRect rectangle(window.frameGeometry().topLeft(), outer);
    if (const QScreen* screen = window.screen())
        rectangle.moveCenter(screen->availableGeometry().center());
    return rectangle;
}

xcb_connection_t* X11Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the window manager states the frame it drew around `window` (_NET_FRAME_EXTENTS). One that does
// not leaves Qt to guess from the window tree, which counts a compositor's shadow as frame and reads a
// frame that is still being resized.
bool FrameReported(xcb_connection_t* connection, xcb_window_t window)
{
    static constexpr char kName[] = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) == 16;
}

} // namespace

void FitBeforeShowing(QWidget& window, QSize outer)
{
    window.setGeometry(CentredOuter(window, outer));
}

OuterSize::OuterSize(QWidget& window, QSize outer)
    : QObject(&window), window_(window), outer_(outer),
      placeable_(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    asked_.append(window_.size());
    Fit();
    window_.installEventFilter(this);
    // A desktop that frames the window where it already is moves and resizes nothing; the exposure of
    // the framed window comes all the same.
    if (QWindow* handle = window_.windowHandle())
        handle->installEventFilter(this);
    QGuiApplication::instance()->installNativeEventFilter(this);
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
    return false;
}

QMargins OuterSize::Frame() const
{
    const QWindow* handle = window_.windowHandle();
    if (!handle)
        return {};
    if (xcb_connection_t* x11 = X11Connection();
        x11 && !FrameReported(x11, xcb_window_t(window_.internalWinId())))
        return {};
    return handle->frameMargins();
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
    if (!placeable_) {
        window_.resize(client);
        return;
    }
    const QRect outer = CentredOuter(window_, outer_);
    // Placed by its client area, from the frame just read: the window's own idea of its frame lags
    // behind until the desktop's next notice.
    window_.setGeometry(QRect(outer.topLeft() + QPoint(fitted_.left(), fitted_.top()), client));
}

void OuterSize::Release()
{
    if (released_)
        return;
    released_ = true;
    QGuiApplication::instance()->removeNativeEventFilter(this);
    window_.removeEventFilter(this);
    if (QWindow* handle = window_.windowHandle())
        handle->removeEventFilter(this);
}

} // namespace x11
