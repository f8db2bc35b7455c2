#pragma once

// What a search of the recordings asks for: a text as the operator reads it (Windows-1252 bytes), how
// it matches, which of a datagram's texts it looks in, and the arrival times it covers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace search {

/// The texts a datagram shows the operator, and the datagram itself.
enum class Kind : unsigned {
    Log = 1,      ///< the tail the traffic log shows (LF and Pause unticked)
    Bulletin = 2, ///< the bulletin as rewritten for the ticker and the history
    Raw = 4,      ///< the datagram's bytes as received
};

inline constexpr unsigned kAllKinds = 7;

/// "log", "bulletin", "raw".
std::string_view KindName(Kind kind);
std::optional<Kind> KindFromName(std::string_view name);

struct Query {
    /// Windows-1252 bytes; an empty text finds nothing.
    std::string text;
    bool matchCase = false;
    bool wholeWord = false;
    /// Kind bits.
    unsigned kinds = unsigned(Kind::Log) | unsigned(Kind::Bulletin);
    /// Arrivals at or after this (microseconds since 1970, UTC).
    std::optional<std::int64_t> sinceUtc;
    /// Arrivals before this.
    std::optional<std::int64_t> untilUtc;

    bool Searches(Kind kind) const { return (kinds & unsigned(kind)) != 0; }
    /// A datagram whose arrival is unknown is outside every time range.
    bool Covers(std::optional<std::int64_t> utcMicros) const;
};

} // namespace search
