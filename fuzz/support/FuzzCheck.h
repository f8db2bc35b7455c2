#pragma once

// Property checks for the fuzz targets: a failed check prints what broke and aborts, so libFuzzer
// records the input that broke it as a crash artifact.

#include <string_view>

namespace fuzz {

/// Aborts with `property` and a printable rendering of `input` unless `holds`.
void Require(bool holds, std::string_view property, std::string_view input);

} // namespace fuzz
