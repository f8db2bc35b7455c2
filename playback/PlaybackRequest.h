#pragma once

// What the operator asked to play: recordings, or folders of them, with the times to play between.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace playback {

struct PlaybackRequest {
    /// Recording files, and folders whose recordings all play; together in time order, as one.
    std::vector<std::string> paths;
    /// From the first datagram that arrived at or after this, in microseconds since 1970 in UTC.
    std::optional<std::int64_t> sinceUtc;
    /// Up to the last that arrived before this.
    std::optional<std::int64_t> untilUtc;

    friend bool operator==(const PlaybackRequest&, const PlaybackRequest&) = default;
};

} // namespace playback
