#include "capture/UdpPacket.h"

#include "capture/Checksum.h"

#include <algorithm>

namespace capture {

namespace {

constexpr std::size_t kIPv4HeaderSize = 20;
constexpr std::size_t kIPv6HeaderSize = 40;
constexpr std::size_t kUdpHeaderSize = 8;
constexpr std::size_t kLargestLength = 65535;
constexpr unsigned char kUdpProtocol = 17;
constexpr unsigned char kHopLimit = 64;

void PutBigEndian16(std::string& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<char>(value >> 8 & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

std::string_view AddressBytes(const net::Address& address)
{
    return {reinterpret_cast<const char*>(address.bytes.data()),
            address.family == net::Family::IPv4 ? 4u : 16u};
}

net::Address MappedIntoIPv6(const net::Address& ipv4)
{
    net::Address mapped = net::Address::AnyIPv6();
    mapped.bytes[10] = 0xFF;
    mapped.bytes[11] = 0xFF;
    std::copy_n(ipv4.bytes.begin(), 4, mapped.bytes.begin() + 12);
    return mapped;
}

net::Address WithoutScope(net::Address address)
{
    address.scope = 0;
    return net::UnmappedIPv4(address);
}

// RFC 6437 asks for a label that stays the same for a flow and differs between flows: a hash of the ends.
std::uint32_t FlowLabel(const PacketEnds& ends)
{
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::string_view bytes) {
        for (const char byte : bytes)
            hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    };
    mix(AddressBytes(ends.source.address));
    mix(AddressBytes(ends.destination.address));
    const char ports[4] = {char(ends.source.port >> 8), char(ends.source.port & 0xFF),
                           char(ends.destination.port >> 8), char(ends.destination.port & 0xFF)};
    mix({ports, sizeof ports});
    const std::uint32_t label = (hash ^ hash >> 20) & 0xFFFFF;
    return label == 0 ? 1 : label;
}

void AppendIPv4Header(std::string& out, const PacketEnds& ends, std::size_t udpLength,
                      std::uint16_t identification)
{
    const std::size_t at = out.size();
    out.append(kIPv4HeaderSize, '\0');
    out[at] = 0x45; // version 4, five words of header
    PutBigEndian16(out, at + 2, static_cast<std::uint32_t>(kIPv4HeaderSize + udpLength));
    PutBigEndian16(out, at + 4, identification);
    out[at + 8] = static_cast<char>(kHopLimit);
    out[at + 9] = static_cast<char>(kUdpProtocol);
    out.replace(at + 12, 4, AddressBytes(ends.source.address));
    out.replace(at + 16, 4, AddressBytes(ends.destination.address));
    const std::string_view header(out.data() + at, kIPv4HeaderSize);
    PutBigEndian16(out, at + 10, FinishChecksum(AddToChecksum(0, header)));
}

void AppendIPv6Header(std::string& out, const PacketEnds& ends, std::size_t udpLength)
{
    const std::size_t at = out.size();
    out.append(kIPv6HeaderSize, '\0');
    const std::uint32_t label = FlowLabel(ends);
    out[at] = 0x60; // version 6, traffic class 0
    out[at + 1] = static_cast<char>(label >> 16 & 0x0F);
    PutBigEndian16(out, at + 2, label & 0xFFFF);
    PutBigEndian16(out, at + 4, static_cast<std::uint32_t>(udpLength));
    out[at + 6] = static_cast<char>(kUdpProtocol);
    out[at + 7] = static_cast<char>(kHopLimit);
    out.replace(at + 8, 16, AddressBytes(ends.source.address));
    out.replace(at + 24, 16, AddressBytes(ends.destination.address));
}

// The pseudo-header's sum: both addresses, the protocol and the UDP length, the same for both families
// since the zero bytes add nothing.
std::uint64_t PseudoHeaderSum(const PacketEnds& ends, std::size_t udpLength)
{
    std::uint64_t sum = AddToChecksum(0, AddressBytes(ends.source.address));
    sum = AddToChecksum(sum, AddressBytes(ends.destination.address));
    return sum + kUdpProtocol + udpLength;
}

} // namespace

std::size_t MaxUdpPayload(net::Family family)
{
    return kLargestLength - kUdpHeaderSize - (family == net::Family::IPv4 ? kIPv4HeaderSize : 0);
}

PacketEnds EndsOf(const Endpoint& sender, const Endpoint& listened)
{
    PacketEnds ends{{WithoutScope(sender.address), sender.port},
                    {WithoutScope(listened.address), listened.port}};
    net::Address& source = ends.source.address;
    net::Address& destination = ends.destination.address;
    if (source.family == destination.family)
        return ends;
    if (destination.IsAny())
        destination = source.family == net::Family::IPv4 ? net::Address::AnyIPv4() : net::Address::AnyIPv6();
    else if (source.family == net::Family::IPv4)
        source = MappedIntoIPv6(source);
    else
        destination = MappedIntoIPv6(destination);
    return ends;
}

bool AppendUdpPacket(std::string& out, const PacketEnds& ends, std::string_view payload,
                     std::uint16_t identification)
{
    const net::Family family = ends.source.address.family;
    if (family != ends.destination.address.family || payload.size() > MaxUdpPayload(family))
        return false;
    const std::size_t udpLength = kUdpHeaderSize + payload.size();
    if (family == net::Family::IPv4)
        AppendIPv4Header(out, ends, udpLength, identification);
    else
        AppendIPv6Header(out, ends, udpLength);

    const std::size_t at = out.size();
    out.append(kUdpHeaderSize, '\0');
    PutBigEndian16(out, at, ends.source.port);
    PutBigEndian16(out, at + 2, ends.destination.port);
    PutBigEndian16(out, at + 4, static_cast<std::uint32_t>(udpLength));
    out.append(payload);

    std::uint64_t sum = PseudoHeaderSum(ends, udpLength);
    sum = AddToChecksum(sum, std::string_view(out.data() + at, kUdpHeaderSize));
    std::uint16_t checksum = FinishChecksum(AddToChecksum(sum, payload));
    // Zero says "no checksum" (and IPv6 forbids it); its ones' complement twin says the same sum.
    if (checksum == 0)
        checksum = 0xFFFF;
    PutBigEndian16(out, at + 6, checksum);
    return true;
}

} // namespace capture
