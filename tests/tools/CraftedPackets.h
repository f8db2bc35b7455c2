#pragma once

// Frames built byte by byte for the capture reader's tests: IPv4 and IPv6 packets, UDP, IPv6 extension
// headers and fragments, the link headers captures put in front, and classic pcap files of them.
// Checksums are left 0: the reader does not look at them.

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>

namespace crafted {

inline void PutBig16(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    bytes[at] = char(value >> 8 & 0xFF);
    bytes[at + 1] = char(value & 0xFF);
}

inline QByteArray Big16(std::uint32_t value)
{
    QByteArray bytes(2, '\0');
    PutBig16(bytes, 0, value);
    return bytes;
}

inline QByteArray Big32(std::uint32_t value)
{
    return Big16(value >> 16) + Big16(value & 0xFFFF);
}

/// `size` bytes that differ from offset to offset and from one `seed` to another.
inline QByteArray Pattern(qsizetype size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 13 + i / 256) & 0xFF);
    return bytes;
}

inline QByteArray Udp(const QByteArray& payload, std::uint16_t from = 40000, std::uint16_t to = 5555)
{
    return Big16(from) + Big16(to) + Big16(std::uint32_t(payload.size() + 8)) + Big16(0) + payload;
}

struct IPv4Header {
    std::uint8_t protocol = 17;
    std::uint16_t identification = 1;
    std::uint32_t offset = 0; ///< in bytes, a multiple of 8
    bool more = false;
    int optionWords = 0;
    /// Added to the total length the header states.
    int lengthError = 0;
};

inline QByteArray IPv4(const QByteArray& body, const IPv4Header& header = {})
{
    QByteArray packet(20 + header.optionWords * 4, '\0');
    packet[0] = char(0x40 | (5 + header.optionWords));
    PutBig16(packet, 2, std::uint32_t(packet.size() + body.size() + header.lengthError));
    PutBig16(packet, 4, header.identification);
    PutBig16(packet, 6, (header.more ? 0x2000 : 0) | header.offset / 8);
    packet[8] = 64;
    packet[9] = char(header.protocol);
    const char addresses[] = {127, 0, 0, 1, 127, 0, 0, 2};
    packet.replace(12, 8, QByteArray(addresses, 8));
    return packet + body;
}

inline QByteArray IPv6(const QByteArray& body, std::uint8_t next = 17, int lengthError = 0)
{
    QByteArray packet(40, '\0');
    packet[0] = 0x60;
    PutBig16(packet, 4, std::uint32_t(body.size() + lengthError));
    packet[6] = char(next);
    packet[7] = 64;
    packet[23] = 1; // ::1
    packet[39] = 2; // ::2
    return packet + body;
}

/// A hop-by-hop, routing or destination options header of `units` 8-byte units.
inline QByteArray ExtensionHeader(std::uint8_t next, int units = 1)
{
    QByteArray header(units * 8, '\0');
    header[0] = char(next);
    header[1] = char(units - 1);
    return header;
}

/// An authentication header, whose length counts 4-byte units less 2.
inline QByteArray AuthenticationHeader(std::uint8_t next)
{
    QByteArray header(16, '\0');
    header[0] = char(next);
    header[1] = 2;
    return header;
}

inline QByteArray FragmentHeader(std::uint8_t next, std::uint32_t offset, bool more, std::uint32_t id)
{
    QByteArray header(8, '\0');
    header[0] = char(next);
    PutBig16(header, 2, offset | (more ? 1 : 0));
    header.replace(4, 4, Big32(id));
    return header;
}

/// The fragmentable part `whole` cut into pieces of `size` bytes (a multiple of 8; the last shorter),
/// each as an IPv4 fragment or an IPv6 packet with a fragment header.
inline QList<QByteArray> Fragments(const QByteArray& whole, qsizetype size, bool ipv6, std::uint32_t id = 7,
                                   std::uint8_t next = 17)
{
    QList<QByteArray> fragments;
    for (qsizetype at = 0; at < whole.size(); at += size) {
        const QByteArray piece = whole.mid(at, size);
        const bool more = at + size < whole.size();
        if (ipv6)
            fragments << IPv6(FragmentHeader(next, std::uint32_t(at), more, id) + piece, 44);
        else
            fragments << IPv4(piece, {next, std::uint16_t(id), std::uint32_t(at), more});
    }
    return fragments;
}

inline QByteArray Ethernet(const QByteArray& packet, std::uint16_t type = 0x0800,
                           const QList<std::uint16_t>& tags = {})
{
    QByteArray frame(12, '\0');
    for (const std::uint16_t tag : tags)
        frame += Big16(tag) + Big16(100); // the tag's type, then its VLAN number
    return frame + Big16(type) + packet;
}

inline QByteArray Cooked(const QByteArray& packet, std::uint16_t type)
{
    return Big16(0) + Big16(772) + Big16(6) + QByteArray(8, '\0') + Big16(type) + packet;
}

inline QByteArray Cooked2(const QByteArray& packet, std::uint16_t type)
{
    return Big16(type) + Big16(0) + Big32(1) + Big16(772) + QByteArray(1, '\0') + QByteArray(1, 6) +
           QByteArray(8, '\0') + packet;
}

/// BSD loopback: the address family in the capturing machine's byte order.
inline QByteArray Loopback(const QByteArray& packet, std::uint32_t family, bool littleEndian)
{
    QByteArray header = Big32(family);
    if (littleEndian)
        std::reverse(header.begin(), header.end());
    return header + packet;
}

} // namespace crafted

namespace crafted {

inline QByteArray Little32(std::uint32_t value)
{
    QByteArray bytes = Big32(value);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

struct PcapFrame {
    QByteArray bytes;
    qint64 micros = 0;   ///< since 1970
    qsizetype snap = -1; ///< where the frame is cut; -1: not cut
};

/// A classic pcap file of `frames` with the link type `linkType`, as tcpdump -w writes one; `nano`
/// gives its times in nanoseconds.
inline QByteArray PcapFile(std::uint32_t linkType, const QList<PcapFrame>& frames, bool nano = false)
{
    QByteArray file = Little32(nano ? 0xA1B23C4D : 0xA1B2C3D4);
    file += QByteArray("\x02\x00\x04\x00", 4); // version 2.4
    file += Little32(0) + Little32(0) + Little32(262144) + Little32(linkType);
    for (const PcapFrame& frame : frames) {
        const QByteArray kept = frame.snap < 0 ? frame.bytes : frame.bytes.left(frame.snap);
        const qint64 fraction = frame.micros % 1'000'000;
        file += Little32(std::uint32_t(frame.micros / 1'000'000)) +
                Little32(std::uint32_t(nano ? fraction * 1000 : fraction)) +
                Little32(std::uint32_t(kept.size())) + Little32(std::uint32_t(frame.bytes.size())) + kept;
    }
    return file;
}

} // namespace crafted
