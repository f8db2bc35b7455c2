#pragma once

// A desktop's event sounds, as the bell plays them.

namespace sound {

enum class PlayResult {
    Played,
    /// The desktop's settings turn event sounds off: nothing is to sound, not even a beep.
    Silenced,
    Failed,
};

/// Plays a sound theme's events through the desktop's sound. Its calls may wait for a sound server, so
/// the bell makes them on a thread of its own, one at a time.
class EventSound {
public:
    virtual ~EventSound() = default;

    /// Connects to the desktop's sound; false where there is none.
    virtual bool Open() = 0;
    /// Plays the theme's "bell" event.
    virtual PlayResult PlayBell() = 0;
};

} // namespace sound
