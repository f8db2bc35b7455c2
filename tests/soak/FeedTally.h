#pragma once

// What the window ought to make of a random feed, worked out from the sender's own generator with the
// same seed: how many datagrams it can read at all, and how many of those are bulletins and log lines.

#include <cstdint>

namespace soak {

struct FeedTally {
    std::uint64_t datagrams = 0;
    std::uint64_t oversize = 0;   ///< longer than the window's buffer: refused with an error
    std::uint64_t bulletins = 0;  ///< read whole and holding a marker: one beep each
    std::uint64_t logEntries = 0; ///< read whole with "!" at character 47: one log entry each
};

/// The first `count` datagrams of `dravik-feed --random --seed seed`.
FeedTally TallyRandomFeed(std::uint64_t seed, std::uint64_t count);

} // namespace soak
