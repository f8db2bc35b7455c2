#pragma once

// The recordings' escapes decoded as core::DecodeEscapes does, a stretch of plain bytes at a time:
// the search decodes every line that may hold a match, and most hold no escape at all.

#include <string>
#include <string_view>

namespace search {

/// The bytes `line` stands for, into `bytes`; false when it holds an unknown or incomplete escape.
bool DecodeLine(std::string_view line, std::string& bytes);

} // namespace search
