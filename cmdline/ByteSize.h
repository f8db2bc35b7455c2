#pragma once

// Sizes as an operator writes them on a command line or in the settings.

#include <QString>

#include <cstdint>
#include <optional>

namespace cmdline {

/// "1G", "500M", "64K" or a plain number of bytes.
std::optional<std::uint64_t> ParseByteSize(const QString& text);
/// A size the recordings may take in all, as ParseByteSize reads it; none below 1 MiB, where a recording
/// could not hold even one file of a busy minute.
std::optional<std::uint64_t> ParseRecordingCap(const QString& text);

} // namespace cmdline
