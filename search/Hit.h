#pragma once

// One entry that matched: which datagram (its file, where its line starts and which line it is), when
// and from where it came, which of its texts matched, and that text or the part of it around the match.

#include "search/Query.h"

#include <cstdint>
#include <optional>
#include <string>

namespace search {

struct Hit {
    std::size_t file = 0;
    /// Where the datagram's line starts in its file.
    std::uint64_t offset = 0;
    /// 1-based number of the datagram's line in its file.
    std::uint64_t line = 0;
    /// Unknown when no arrival line stands before the datagram.
    std::optional<std::int64_t> utcMicros;
    std::string sender;
    Kind kind = Kind::Raw;
    /// The matching text, whole or the part around the first match.
    std::string text;
    bool cutBefore = false;
    bool cutAfter = false;
    /// The first match, in `text`.
    std::size_t matchAt = 0;
    std::size_t matchLength = 0;
};

} // namespace search
