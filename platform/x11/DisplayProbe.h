#pragma once

// What the machine offers for a window, asked before Qt starts: the displays named in the environment,
// whether each takes a connection, and Qt's platform plugins.

#include <QString>

namespace x11 {

/// What this machine offers for a window.
struct DisplayOffer {
    QString x11Name;            ///< DISPLAY; empty when unset
    QString waylandName;        ///< WAYLAND_DISPLAY; empty when unset
    bool x11 = false;           ///< the X server named by DISPLAY accepts a connection
    bool wayland = false;       ///< the Wayland compositor named by WAYLAND_DISPLAY accepts a connection
    bool xcbPlugin = false;     ///< Qt's X11 platform is installed
    bool waylandPlugin = false; ///< Qt's Wayland platform is installed
};

/// Reads DISPLAY and WAYLAND_DISPLAY, connects to each display named there and looks for Qt's plugins.
DisplayOffer ProbeDisplays();

} // namespace x11
