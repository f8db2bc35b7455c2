#pragma once

// The lines a recording adds to the feed-file format: each datagram's line follows an arrival line
// that says when it came and from where, and notes say what the recording could not keep. Both start
// with an escape no datagram line can hold ("\@", "\#"), so a reader of plain feed files never
// mistakes them for datagrams.
//
//   \@ 2026-12-15T16:00:01.123456Z 127.0.0.1:40000
//   /M80 Markets /Q04 rise
//   \# 12 datagrams could not be kept: No space left on device

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feed {

enum class FeedLineKind { Datagram, Arrival, Note };

FeedLineKind KindOfFeedLine(std::string_view line);

/// When a datagram arrived (microseconds since 1970 in UTC) and from which address and port.
struct Arrival {
    std::int64_t utcMicros = 0;
    std::string sender;

    friend bool operator==(const Arrival&, const Arrival&) = default;
};

std::string ArrivalLine(const Arrival& arrival);
/// Nothing when `line` is no well-formed arrival line.
std::optional<Arrival> ParseArrivalLine(std::string_view line);

/// A note line; line breaks in `text` become blanks, so the note stays one line.
std::string NoteLine(std::string_view text);

/// Now, in microseconds since 1970-01-01 UTC, as arrival times are kept.
std::int64_t NowUtcMicros();
/// "2026-12-15T16:00:01.123456Z".
std::string FormatUtcMicros(std::int64_t utcMicros);
std::optional<std::int64_t> ParseUtcMicros(std::string_view text);

/// Days since 1970-01-01 of the UTC day that holds `utcMicros`.
std::int64_t UtcDay(std::int64_t utcMicros);

} // namespace feed
