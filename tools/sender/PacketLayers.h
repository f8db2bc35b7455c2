#pragma once

// A captured frame's layers down to UDP: the link header, IPv4 or IPv6 with its extension headers, the
// UDP header. Pure functions of the bytes, so they are tested and fuzzed without libpcap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace sender {

/// The link layers a capture's frames may start with.
enum class LinkType {
    Ethernet,     ///< with up to two VLAN tags; tcpdump -i lo on Linux
    LinuxCooked,  ///< Linux "cooked" (SLL); tcpdump -i any before libpcap 1.10
    LinuxCooked2, ///< SLL2; tcpdump -i any since
    BsdLoopback,  ///< a 4-byte address family in either byte order (NULL and LOOP)
    RawIp,        ///< the IP header first, IPv4 or IPv6 (also the IPv4- and IPv6-only types)
};

/// Why a frame gives no datagram.
enum class Skip {
    NotUdp,    ///< not IP, or IP that carries no UDP
    Truncated, ///< the snap length cut it before the datagram's end
    Malformed, ///< headers whose lengths or fields contradict themselves
};

struct UdpDatagram {
    std::string_view payload;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
};

/// What tells the fragments of one datagram from those of others (RFC 791, RFC 8200).
struct FragmentKey {
    bool ipv6 = false;
    std::array<unsigned char, 16> source{};
    std::array<unsigned char, 16> destination{};
    std::uint32_t identification = 0;
    /// IPv4's protocol, or the next header of IPv6's fragment header.
    std::uint8_t protocol = 0;

    friend bool operator==(const FragmentKey&, const FragmentKey&) = default;
};

/// The headers in front of a fragment's bytes: what the datagram's frame would have begun with, but for
/// the fragmenting.
struct FrameHeaders {
    /// The link header, the IP header and, for IPv6, the extension headers up to the fragment header and
    /// that header.
    std::string_view bytes;
    std::size_t ipAt = 0;         ///< where the IP header starts
    std::size_t nextHeaderAt = 0; ///< IPv6: the byte that names the fragment header
};

/// One fragment of a datagram the IP layer split.
struct Fragment {
    FragmentKey key;
    /// Where `bytes` go in the datagram's fragmentable part.
    std::uint32_t offset = 0;
    bool more = false; ///< not the last fragment
    std::string_view bytes;
    /// The snap length cut it: the datagram cannot be made whole.
    bool truncated = false;
    FrameHeaders headers;
};

using FrameContent = std::variant<UdpDatagram, Fragment, Skip>;

/// What the frame `captured` holds, of which `wireLength` bytes were on the wire. Views point into
/// `captured`.
FrameContent ParseFrame(LinkType link, std::string_view captured, std::uint32_t wireLength);

/// The UDP datagram in the fragmentable part that the fragments of `key` made whole.
std::variant<UdpDatagram, Skip> ParseReassembled(const FragmentKey& key, std::string_view bytes);

/// The frame that would have carried a datagram unfragmented: the `headers` of its first fragment, rid of
/// the fragmenting, in front of the fragmentable part `whole`. What a filter looks at, since the later
/// fragments hold no UDP header and libpcap's filters do not look past IPv6's fragment header.
std::string UnfragmentedFrame(const FragmentKey& key, std::string_view headers, std::size_t ipAt,
                              std::size_t nextHeaderAt, std::string_view whole);

} // namespace sender
