#pragma once

// The freedesktop sound theme's events through libcanberra, the desktop's event-sound library: it plays
// through the desktop's sound server as an event sound, so the desktop's volume for event sounds and its
// mute apply.

#include "sound/EventSound.h"

#include <memory>
#include <string>

namespace sound {

/// The name libcanberra's runtime package installs.
inline constexpr const char* CanberraLibrary = "libcanberra.so.0";

/// Loads `library`; empty where it is not installed or is no libcanberra. `applicationName` and
/// `applicationId` tell the sound server whose sounds these are.
std::unique_ptr<EventSound> LoadCanberra(const std::string& applicationName, const std::string& applicationId,
                                         const char* library = CanberraLibrary);

} // namespace sound
