#pragma once

// Feed files: one datagram per line, written with the escapes of core/FeedEscapes.h.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace feed {

struct FeedFileError {
    std::string message;
};

/// The datagrams of a feed file's text. A line ends at LF or CR LF (write \r for a carriage return at
/// the end of a datagram); an empty line is an empty datagram; a final LF does not start another one.
std::variant<std::vector<std::string>, FeedFileError> DecodeFeedText(std::string_view text);

/// Reads and decodes the file at `path`; "-" reads standard input.
std::variant<std::vector<std::string>, FeedFileError> ReadFeedFile(const std::string& path);

} // namespace feed
