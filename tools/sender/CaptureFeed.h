#pragma once

// The UDP datagrams of a pcap or pcapng capture as a feed to send: their payloads in order, each with the
// capture time of the frame that completed it for --timed, read frame by frame as they are sent; what
// was passed over, counted in the first round. Standard input is read as it comes, unless the run goes
// round again: it is then copied to a temporary file first.

#include "tools/sender/CaptureDatagrams.h"
#include "tools/sender/OutgoingFeed.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace sender {

struct CaptureError {
    std::string message;
    bool badFilter = false; ///< a usage error rather than a file failure
};

/// The feed of the capture at `path` ("-" for standard input), of the datagrams that `filter` (a BPF
/// expression) takes when given; `rounds`: it is read more than once. A file that breaks off partway
/// gives what came before it, with a warning.
std::variant<std::unique_ptr<OutgoingFeed>, CaptureError>
OpenCaptureFeed(const std::string& path, const std::optional<std::string>& filter, bool rounds,
                OutgoingFeed::Warn warn);

} // namespace sender
