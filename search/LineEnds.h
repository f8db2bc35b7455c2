#pragma once

// Counting a recording's lines as fast as it is read: a search numbers the lines of its hits.

#include <cstdint>
#include <string_view>

namespace search {

/// How many line ends (LF) `bytes` holds.
std::uint64_t CountLineEnds(std::string_view bytes);

} // namespace search
