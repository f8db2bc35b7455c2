#pragma once

// Which window system the program shows its window on. Where a Wayland session also offers X11
// (XWayland), X11 is chosen: there the window takes its designed outer size and its centred place, which a
// Wayland client can neither set nor learn. Native Wayland when asked for, or where it is all there is.

#include "platform/x11/DisplayProbe.h"

#include <QString>

#include <optional>

namespace app {

using x11::DisplayOffer;

struct PlatformChoice {
    QString platform; ///< the Qt platform to start; empty leaves it to QT_QPA_PLATFORM
    QString problem;  ///< why no window can be shown, in one line; empty when one can
};

/// `forced` is QT_QPA_PLATFORM, which always wins; `requested` is --platform ("xcb" or "wayland").
PlatformChoice ChoosePlatform(const QString& forced, const std::optional<QString>& requested,
                              const DisplayOffer& offer);

} // namespace app
