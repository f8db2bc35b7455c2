#pragma once

// Which window system the program shows its window on. Where a Wayland session also offers X11
// (XWayland), X11 is chosen: there the window takes its designed outer size and its centred place, which a
// Wayland client can neither set nor learn. Native Wayland when asked for, or where it is all there is.

#include <QString>

#include <optional>

namespace app {

/// What this machine offers for a window.
struct DisplayOffer {
    QString x11Name;            ///< DISPLAY; empty when unset
    QString waylandName;        ///< WAYLAND_DISPLAY; empty when unset
    bool x11 = false;           ///< the X server named by DISPLAY accepts a connection
    bool wayland = false;       ///< the Wayland compositor named by WAYLAND_DISPLAY accepts a connection
    bool xcbPlugin = false;     ///< Qt's X11 platform is installed
    bool waylandPlugin = false; ///< Qt's Wayland platform is installed
};

struct PlatformChoice {
    QString platform; ///< the Qt platform to start; empty leaves it to QT_QPA_PLATFORM
    QString problem;  ///< why no window can be shown, in one line; empty when one can
};

/// `forced` is QT_QPA_PLATFORM, which always wins; `requested` is --platform ("xcb" or "wayland").
PlatformChoice ChoosePlatform(const QString& forced, const std::optional<QString>& requested,
                              const DisplayOffer& offer);

/// Reads DISPLAY and WAYLAND_DISPLAY, connects to each display named there and looks for Qt's plugins.
DisplayOffer ProbeDisplays();

} // namespace app
