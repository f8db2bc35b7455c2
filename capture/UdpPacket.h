#pragma once

// One UDP datagram as the IP layer carries it: an IPv4 or IPv6 header, the UDP header and the payload,
// with every length and checksum right.

#include "capture/Endpoint.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace capture {

/// The largest payload one datagram carries: 65507 bytes over IPv4, 65527 over IPv6 (without jumbograms).
std::size_t MaxUdpPayload(net::Family family);

/// Both ends of a datagram, of one family, as one IP header holds them.
struct PacketEnds {
    Endpoint source;
    Endpoint destination;
};

/// The ends of a datagram from `sender` to the address and port `listened` on. An IPv4 address mapped
/// into IPv6 is the IPv4 address it is. A wildcard listened on becomes the wildcard of the sender's
/// family (a socket on "::" also hears IPv4); other mixed families meet in IPv6, the IPv4 end mapped into
/// it. Scopes are dropped: a header has no room for them.
PacketEnds EndsOf(const Endpoint& sender, const Endpoint& listened);

/// Appends the packet that carries `payload` between `ends` to `out`: IPv4 with `identification`, no
/// options, not fragmented, TTL 64; or IPv6 with a flow label drawn from the ends, hop limit 64. False,
/// and nothing appended, when the payload is longer than MaxUdpPayload or the ends' families differ.
bool AppendUdpPacket(std::string& out, const PacketEnds& ends, std::string_view payload,
                     std::uint16_t identification);

} // namespace capture
