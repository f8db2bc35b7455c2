#include "tools/sender/PacketLayers.h"

#include <algorithm>

namespace sender {

namespace {

constexpr std::uint16_t kEtherTypeIPv4 = 0x0800;
constexpr std::uint16_t kEtherTypeIPv6 = 0x86DD;
constexpr std::uint16_t kEtherTypeVlan = 0x8100;
constexpr std::uint16_t kEtherTypeQinQ = 0x88A8;
constexpr std::uint16_t kEtherTypeQinQOld = 0x9100;
constexpr int kMostVlanTags = 2;

constexpr std::size_t kEthernetHeaderSize = 14;
constexpr std::size_t kVlanTagSize = 4;
constexpr std::size_t kCookedHeaderSize = 16;
constexpr std::size_t kCooked2HeaderSize = 20;
constexpr std::size_t kLoopbackHeaderSize = 4;
constexpr std::size_t kIPv4HeaderSize = 20;
constexpr std::size_t kIPv6HeaderSize = 40;
constexpr std::size_t kUdpHeaderSize = 8;
constexpr std::size_t kFragmentHeaderSize = 8;

// The BSD loopback's address families: AF_INET everywhere, AF_INET6 on Linux, NetBSD and OpenBSD, FreeBSD,
// and macOS.
constexpr std::uint32_t kFamilyIPv4 = 2;
constexpr std::uint32_t kFamiliesIPv6[] = {10, 24, 28, 30};

constexpr std::uint8_t kUdp = 17;
constexpr std::uint8_t kHopByHop = 0;
constexpr std::uint8_t kRouting = 43;
constexpr std::uint8_t kFragmentHeader = 44;
constexpr std::uint8_t kAuthentication = 51;
constexpr std::uint8_t kDestinationOptions = 60;

constexpr std::uint16_t kMoreFragments = 0x2000;
constexpr std::uint16_t kIPv4OffsetMask = 0x1FFF;

std::uint16_t Big16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

std::uint32_t Big32(std::string_view bytes, std::size_t at)
{
    return std::uint32_t(Big16(bytes, at)) << 16 | Big16(bytes, at + 2);
}

std::uint8_t Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Bytes a header needs that are not there: cut by the snap length, or never sent.
Skip Missing(bool cut)
{
    return cut ? Skip::Truncated : Skip::Malformed;
}

enum class Network { Any, IPv4, IPv6 };

struct NetworkBytes {
    Network network = Network::Any;
    std::string_view bytes;
};

std::variant<NetworkBytes, Skip> FromEtherType(std::uint16_t type, std::string_view rest)
{
    if (type == kEtherTypeIPv4)
        return NetworkBytes{Network::IPv4, rest};
    if (type == kEtherTypeIPv6)
        return NetworkBytes{Network::IPv6, rest};
    return Skip::NotUdp;
}

std::variant<NetworkBytes, Skip> AfterLinkHeader(LinkType link, std::string_view frame, bool cut)
{
    switch (link) {
    case LinkType::Ethernet: {
        if (frame.size() < kEthernetHeaderSize)
            return Missing(cut);
        std::size_t at = kEthernetHeaderSize - 2;
        std::uint16_t type = Big16(frame, at);
        for (int tags = 0; tags < kMostVlanTags &&
                           (type == kEtherTypeVlan || type == kEtherTypeQinQ || type == kEtherTypeQinQOld);
             ++tags) {
            at += kVlanTagSize;
            if (frame.size() < at + 2)
                return Missing(cut);
            type = Big16(frame, at);
        }
        return FromEtherType(type, frame.substr(at + 2));
    }
    case LinkType::LinuxCooked:
        if (frame.size() < kCookedHeaderSize)
            return Missing(cut);
        return FromEtherType(Big16(frame, 14), frame.substr(kCookedHeaderSize));
    case LinkType::LinuxCooked2:
        if (frame.size() < kCooked2HeaderSize)
            return Missing(cut);
        return FromEtherType(Big16(frame, 0), frame.substr(kCooked2HeaderSize));
    case LinkType::BsdLoopback: {
        if (frame.size() < kLoopbackHeaderSize)
            return Missing(cut);
        // Written in the byte order of the machine that captured it; a family is a small number.
        std::uint32_t family = Big32(frame, 0);
        if (family > 0xFFFF)
            family = (family >> 24) | (family >> 8 & 0xFF00) | (family << 8 & 0xFF0000) | (family << 24);
        const std::string_view rest = frame.substr(kLoopbackHeaderSize);
        if (family == kFamilyIPv4)
            return NetworkBytes{Network::IPv4, rest};
        if (std::find(std::begin(kFamiliesIPv6), std::end(kFamiliesIPv6), family) != std::end(kFamiliesIPv6))
            return NetworkBytes{Network::IPv6, rest};
        return Skip::NotUdp;
    }
    case LinkType::RawIp:
        break;
    }
    return NetworkBytes{Network::Any, frame};
}

std::variant<UdpDatagram, Skip> ParseUdp(std::string_view bytes)
{
    if (bytes.size() < kUdpHeaderSize)
        return Skip::Malformed;
    // Below 8 is no datagram; 0 would be an IPv6 jumbogram, which no link here carries.
    const std::uint16_t length = Big16(bytes, 4);
    if (length < kUdpHeaderSize || length > bytes.size())
        return Skip::Malformed;
    return UdpDatagram{bytes.substr(kUdpHeaderSize, length - kUdpHeaderSize), Big16(bytes, 0),
                       Big16(bytes, 2)};
}

FrameContent FromUdp(std::variant<UdpDatagram, Skip> parsed)
{
    if (const auto* datagram = std::get_if<UdpDatagram>(&parsed))
        return *datagram;
    return std::get<Skip>(parsed);
}

// An IP packet's payload as captured: `bytes` up to the packet's length, and whether the snap length
// (or, when not `cut`, the frame's own end) came first.
struct Body {
    std::string_view bytes;
    bool truncated = false;
};

std::variant<Body, Skip> BodyOf(std::string_view packet, std::size_t headerSize, std::size_t totalLength,
                                bool cut)
{
    if (totalLength < headerSize)
        return Skip::Malformed;
    if (totalLength > packet.size()) {
        if (!cut)
            return Skip::Malformed;
        return Body{packet.substr(headerSize), true};
    }
    return Body{packet.substr(headerSize, totalLength - headerSize), false};
}

FrameContent ParseIPv4(std::string_view packet, bool cut)
{
    if (packet.size() < kIPv4HeaderSize)
        return Missing(cut);
    const std::size_t headerSize = std::size_t(Byte(packet, 0) & 0x0F) * 4;
    if (headerSize < kIPv4HeaderSize)
        return Skip::Malformed;
    if (packet.size() < headerSize)
        return Missing(cut);
    const std::uint8_t protocol = Byte(packet, 9);
    if (protocol != kUdp)
        return Skip::NotUdp;
    const auto body = BodyOf(packet, headerSize, Big16(packet, 2), cut);
    if (const Skip* skip = std::get_if<Skip>(&body))
        return *skip;
    const Body& content = std::get<Body>(body);

    const std::uint16_t fragmentField = Big16(packet, 6);
    const bool more = (fragmentField & kMoreFragments) != 0;
    const std::uint32_t offset = std::uint32_t(fragmentField & kIPv4OffsetMask) * 8;
    if (more || offset != 0) {
        Fragment fragment{{}, offset, more, content.bytes, content.truncated, {}};
        fragment.key.identification = Big16(packet, 4);
        fragment.key.protocol = protocol;
        std::copy_n(packet.begin() + 12, 4, fragment.key.source.begin());
        std::copy_n(packet.begin() + 16, 4, fragment.key.destination.begin());
        return fragment;
    }
    if (content.truncated)
        return Skip::Truncated;
    return FromUdp(ParseUdp(content.bytes));
}

bool MayLeadToUdp(std::uint8_t nextHeader)
{
    return nextHeader == kUdp || nextHeader == kDestinationOptions || nextHeader == kAuthentication;
}

// Follows IPv6's chain of headers from `next` through `body` to UDP. A fragment header gives the
// fragment, unless `key` is of a datagram already made whole (none may hold another).
FrameContent WalkIPv6(FragmentKey key, std::uint8_t next, const Body& body, bool reassembled)
{
    const std::string_view bytes = body.bytes;
    std::size_t at = 0;
    // The byte that names the header at `at`, counted from the IPv6 header's start.
    std::size_t namedAt = 6;
    for (;;) {
        const auto need = [&](std::size_t size) { return bytes.size() - at >= size; };
        switch (next) {
        case kUdp:
            if (body.truncated)
                return Skip::Truncated;
            return FromUdp(ParseUdp(bytes.substr(at)));
        case kHopByHop:
        case kRouting:
        case kDestinationOptions:
        case kAuthentication: {
            if (!need(2))
                return Missing(body.truncated);
            const std::size_t size = next == kAuthentication ? (std::size_t(Byte(bytes, at + 1)) + 2) * 4
                                                             : (std::size_t(Byte(bytes, at + 1)) + 1) * 8;
            if (!need(size))
                return Missing(body.truncated);
            next = Byte(bytes, at);
            namedAt = kIPv6HeaderSize + at;
            at += size;
            break;
        }
        case kFragmentHeader: {
            if (reassembled)
                return Skip::Malformed;
            if (!need(kFragmentHeaderSize))
                return Missing(body.truncated);
            const std::uint8_t inner = Byte(bytes, at);
            const std::uint16_t field = Big16(bytes, at + 2);
            const std::uint32_t offset = field & 0xFFF8;
            const bool more = (field & 1) != 0;
            // An atomic fragment (RFC 6946) is a whole datagram.
            if (offset == 0 && !more) {
                next = inner;
                namedAt = kIPv6HeaderSize + at;
                at += kFragmentHeaderSize;
                break;
            }
            if (!MayLeadToUdp(inner))
                return Skip::NotUdp;
            key.identification = Big32(bytes, at + 4);
            key.protocol = inner;
            FrameHeaders headers;
            headers.nextHeaderAt = namedAt;
            return Fragment{key,    offset, more, bytes.substr(at + kFragmentHeaderSize), body.truncated,
                            headers};
        }
        default:
            return Skip::NotUdp;
        }
    }
}

FrameContent ParseIPv6(std::string_view packet, bool cut)
{
    if (packet.size() < kIPv6HeaderSize)
        return Missing(cut);
    const auto body = BodyOf(packet, kIPv6HeaderSize, kIPv6HeaderSize + Big16(packet, 4), cut);
    if (const Skip* skip = std::get_if<Skip>(&body))
        return *skip;
    FragmentKey key;
    key.ipv6 = true;
    std::copy_n(packet.begin() + 8, 16, key.source.begin());
    std::copy_n(packet.begin() + 24, 16, key.destination.begin());
    return WalkIPv6(key, Byte(packet, 6), std::get<Body>(body), false);
}

} // namespace

FrameContent ParseFrame(LinkType link, std::string_view captured, std::uint32_t wireLength)
{
    const bool cut = captured.size() < wireLength;
    const auto network = AfterLinkHeader(link, captured, cut);
    if (const Skip* skip = std::get_if<Skip>(&network))
        return *skip;
    const auto& [kind, packet] = std::get<NetworkBytes>(network);
    if (packet.empty())
        return Missing(cut);
    const int version = Byte(packet, 0) >> 4;
    const bool raw = kind == Network::Any;
    FrameContent content;
    if (version == 4 && (raw || kind == Network::IPv4))
        content = ParseIPv4(packet, cut);
    else if (version == 6 && (raw || kind == Network::IPv6))
        content = ParseIPv6(packet, cut);
    else // what the link layer called IP must be IP; raw links may carry other things
        return raw ? Skip::NotUdp : Skip::Malformed;

    if (auto* fragment = std::get_if<Fragment>(&content)) {
        FrameHeaders& headers = fragment->headers;
        headers.ipAt = static_cast<std::size_t>(packet.data() - captured.data());
        headers.bytes =
            captured.substr(0, static_cast<std::size_t>(fragment->bytes.data() - captured.data()));
        headers.nextHeaderAt += headers.ipAt;
    }
    return content;
}

std::variant<UdpDatagram, Skip> ParseReassembled(const FragmentKey& key, std::string_view bytes)
{
    if (!key.ipv6)
        return key.protocol == kUdp ? ParseUdp(bytes) : Skip::NotUdp;
    const FrameContent content = WalkIPv6(key, key.protocol, Body{bytes, false}, true);
    if (const auto* datagram = std::get_if<UdpDatagram>(&content))
        return *datagram;
    if (const Skip* skip = std::get_if<Skip>(&content))
        return *skip;
    return Skip::Malformed;
}

std::string UnfragmentedFrame(const FragmentKey& key, std::string_view headers, std::size_t ipAt,
                              std::size_t nextHeaderAt, std::string_view whole)
{
    std::string frame(headers);
    if (key.ipv6) {
        frame.resize(frame.size() - kFragmentHeaderSize);
        frame[nextHeaderAt] = static_cast<char>(key.protocol);
    }
    const std::size_t headerSize = frame.size() - ipAt;
    // A datagram made whole may not fit the length field once more: the filter sees it as long as fits.
    const std::size_t length = std::min<std::size_t>(
        key.ipv6 ? headerSize - kIPv6HeaderSize + whole.size() : headerSize + whole.size(), 0xFFFF);
    const std::size_t lengthAt = ipAt + (key.ipv6 ? 4 : 2);
    frame[lengthAt] = static_cast<char>(length >> 8);
    frame[lengthAt + 1] = static_cast<char>(length & 0xFF);
    if (!key.ipv6) {
        // Keep "don't fragment", clear "more fragments" and the offset.
        frame[ipAt + 6] = static_cast<char>(frame[ipAt + 6] & 0x40);
        frame[ipAt + 7] = 0;
    }
    frame += whole;
    return frame;
}

} // namespace sender
