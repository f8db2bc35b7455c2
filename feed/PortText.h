#pragma once

// The integer syntax accepted for a port text, and what is said of a port text that is no integer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feed {

/// Parses optional leading spaces, an optional sign, then decimal digits or hexadecimal digits after
/// "$", "x", "X", "0x" or "0X"; nothing may follow. Decimal must fit int32; hexadecimal may use all
/// 32 bits and is reinterpreted as signed before the sign applies.
std::optional<std::int32_t> ParsePortInteger(std::string_view text);

/// The port a port text names: the UDP service of that name, as the services database answered for it
/// (`servicePort`), or else the integer ParsePortInteger reads, of which the low 16 bits count; nothing
/// when it is neither.
std::optional<std::uint16_t> PortNumber(std::string_view text, std::optional<std::uint16_t> servicePort);

/// "'<text>' is not a valid integer value"; the text may hold any byte, NUL included.
std::string NotAValidIntegerMessage(std::string_view portText);

} // namespace feed
