#pragma once

// One end of a datagram, an address and a port, and the text the recordings keep a sender in.

#include "net/Address.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace capture {

struct Endpoint {
    net::Address address;
    std::uint16_t port = 0;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

/// "127.0.0.1:40000", "[::1]:40000", "[fe80::1%eth0]:40000": what net::EndpointText writes. An interface
/// after "%" that this machine does not have leaves the scope 0, since a packet's header has no room for
/// it anyway. Nothing for any other text.
std::optional<Endpoint> ParseEndpoint(std::string_view text);

} // namespace capture
