#pragma once

// What one received datagram does: the bulletin it carries, if any, and its entry in the traffic log, if
// any. The window applies the outcome in order: bulletin, echo of the datagram as received, log entry.

#include <optional>
#include <string>
#include <string_view>

namespace feed {

/// The two boxes that shape the traffic log, as they stand when the datagram is handled.
struct LogOptions {
    bool keepLineFeedPairs = false; ///< "&LF": pairs of line feeds reach the log unreduced
    bool paused = false;            ///< "&Pause": the tail is dropped instead of logged
};

struct DatagramOutcome {
    /// The rewritten bulletin; empty when the datagram carries no marker.
    std::string bulletin;
    /// The tail for the traffic log; none when character 47 is not "!" or the log is paused.
    std::optional<std::string> logEntry;
};

DatagramOutcome HandleDatagram(std::string_view datagram, LogOptions options);
/// HandleDatagram's log entry alone.
std::optional<std::string> LogEntry(std::string_view datagram, LogOptions options);

} // namespace feed
