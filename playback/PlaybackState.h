#pragma once

// Where a playback stands, as its controls show it.

#include <cstdint>
#include <optional>
#include <string>

namespace playback {

struct PlaybackState {
    /// The first and the last arrival the recordings hold, within the times asked for, once known.
    std::optional<std::int64_t> fromUtc;
    std::optional<std::int64_t> toUtc;
    /// The arrival of the latest datagram taken, or the time sought since.
    std::optional<std::int64_t> atUtc;
    /// The file of the latest datagram taken, or of the time sought.
    std::string file;
    bool playing = false;
    /// All was played; Play begins again from the start.
    bool ended = false;
    double speed = 1;

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

} // namespace playback
