#pragma once

// A text between single quotes, as the programs' messages quote what they were given.

#include <string>
#include <string_view>

namespace feed {

/// 'text'. Built in steps: GCC 12 warns wrongly about "'" + std::string(...) at -O3.
std::string Quoted(std::string_view text);

} // namespace feed
