#pragma once

// An Address and port as the POSIX socket calls take and give them.

#include "net/Address.h"

#include <sys/socket.h>

#include <cstdint>

namespace net {

/// Fills `storage` for `address` and `port`; returns the size the socket calls take.
socklen_t ToSocketAddress(const Address& address, std::uint16_t port, sockaddr_storage& storage);
/// The address and port in `storage`, as the socket calls gave them.
void FromSocketAddress(const sockaddr_storage& storage, Address& address, std::uint16_t& port);

} // namespace net
