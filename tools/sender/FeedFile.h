#pragma once

// Feed files: one datagram per line, written with the escapes of feed/FeedEscapes.h. The monitor's
// recordings are feed files too, with arrival and note lines between the datagrams
// (feed/FeedRecordLines.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sender {

struct FeedFileError {
    std::string message;
};

struct DecodedFeed {
    std::vector<std::string> datagrams;
    /// What was skipped, one text each: a recording's torn last line and its damaged lines
    /// ("line 9: the last line has no line end: ...; skipped").
    std::vector<std::string> warnings;
    /// One per datagram: when it arrived (microseconds since 1970 in UTC), if an arrival line came
    /// before it. All empty for a plain feed file.
    std::vector<std::optional<std::int64_t>> arrivals;
};

/// The datagrams of a feed file's text, read by feed::FeedReader. A line ends at LF or CR LF (write \r
/// for a carriage return at the end of a datagram); an empty line is an empty datagram; a final LF does
/// not start another one. Note lines are skipped; an arrival line belongs to the next datagram line, and
/// one that no datagram line follows (a recording cut short) is dropped. In a recording, a torn last line
/// and damaged lines are skipped with a warning each; in a plain feed file the first damaged line is the
/// error.
std::variant<DecodedFeed, FeedFileError> DecodeFeedText(std::string_view text);

/// Reads and decodes the file at `path`; "-" reads standard input. Warnings name the file.
std::variant<DecodedFeed, FeedFileError> ReadFeedFile(const std::string& path);

} // namespace sender
