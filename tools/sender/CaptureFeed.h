#pragma once

// The UDP datagrams of a pcap or pcapng capture as a feed to send: their payloads in order, with the
// times they completed for --timed, and what was passed over.

#include "tools/sender/CaptureDatagrams.h"
#include "tools/sender/FeedFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace sender {

struct CaptureFeed {
    /// Every datagram with its arrival, the capture time of the frame that completed it; a warning when
    /// the file broke off.
    DecodedFeed feed;
    std::uint64_t frames = 0; ///< frames read, the filter's or not
    SkipCounts skipped;
};

struct CaptureError {
    std::string message;
    bool badFilter = false; ///< a usage error rather than a file failure
};

/// Reads the capture at `path` ("-" for standard input), keeping only the datagrams that `filter` (a BPF
/// expression) takes when given. A file that breaks off partway gives what came before it, with a warning.
std::variant<CaptureFeed, CaptureError> ReadCapture(const std::string& path,
                                                    const std::optional<std::string>& filter);

} // namespace sender
