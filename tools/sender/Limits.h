#pragma once

#include <cstddef>

namespace sender {

/// The largest payload one IPv4 UDP datagram can carry: 65535 less the IP and UDP headers.
inline constexpr std::size_t kMaxDatagramSize = 65507;

} // namespace sender
