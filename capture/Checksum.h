#pragma once

// The Internet checksum of IPv4, UDP and their pseudo-headers (RFC 1071), summed piece by piece.

#include <cstdint>
#include <string_view>

namespace capture {

/// Adds `bytes` to a running sum. Every piece but the last must be of even length, so each starts on a
/// 16-bit word of the whole.
std::uint64_t AddToChecksum(std::uint64_t sum, std::string_view bytes);

/// The checksum of what was summed: the ones' complement of the folded sum.
std::uint16_t FinishChecksum(std::uint64_t sum);

} // namespace capture
