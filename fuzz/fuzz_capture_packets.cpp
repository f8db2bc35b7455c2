// The capture reader's packet layers, for any bytes: a frame of any link type, whole or cut, parses
// without reading beyond it, into views that lie inside it; fragments, however they come, keep the
// reassembly within its limit, and a datagram made whole reads the same as the frame that would have
// carried it unfragmented. And what the pcapng writer builds, whole or cut into fragments, reads back as
// the payload it carried.
//
// Input: byte 0 picks the link type, byte 1 how much longer the frames were on the wire (and the piece
// size for fragments); the rest is the frames, separated by "FRAG", and the payload of the round trip.

#include "capture/UdpPacket.h"
#include "fuzz/support/FuzzCheck.h"
#include "tools/sender/CaptureDatagrams.h"
#include "tools/sender/FragmentReassembly.h"
#include "tools/sender/PacketLayers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr sender::LinkType kLinks[] = {sender::LinkType::Ethernet, sender::LinkType::LinuxCooked,
                                       sender::LinkType::LinuxCooked2, sender::LinkType::BsdLoopback,
                                       sender::LinkType::RawIp};
constexpr std::size_t kWaitingLimit = 4;

bool Inside(std::string_view part, std::string_view whole)
{
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void CheckFrame(sender::LinkType link, std::string_view frame, std::uint32_t extra, std::string_view input)
{
    const sender::FrameContent content = sender::ParseFrame(link, frame, std::uint32_t(frame.size()) + extra);
    if (const auto* datagram = std::get_if<sender::UdpDatagram>(&content))
        fuzz::Require(Inside(datagram->payload, frame), "a payload lies inside its frame", input);
    if (const auto* fragment = std::get_if<sender::Fragment>(&content)) {
        fuzz::Require(Inside(fragment->bytes, frame) && Inside(fragment->headers.bytes, frame),
                      "a fragment lies inside its frame", input);
        fuzz::Require(fragment->headers.ipAt <= fragment->headers.bytes.size() &&
                          fragment->headers.nextHeaderAt < fragment->headers.bytes.size(),
                      "a fragment's headers hold what they point at", input);
    }
}

// Fragments in any order and any state: the reassembly stays within its limit, and whatever it makes
// whole parses as the frame that would have carried it.
void CheckReassembly(sender::LinkType link, const std::vector<std::string_view>& frames,
                     std::string_view input)
{
    sender::FragmentReassembly reassembly({kWaitingLimit, 1'000'000});
    std::int64_t time = 0;
    for (const std::string_view frame : frames) {
        time += 300'000;
        const sender::FrameContent content = sender::ParseFrame(link, frame, std::uint32_t(frame.size()));
        const auto* fragment = std::get_if<sender::Fragment>(&content);
        if (!fragment)
            continue;
        const std::optional<sender::Reassembled> datagram = reassembly.Add(*fragment, time);
        fuzz::Require(reassembly.Waiting() <= kWaitingLimit, "the reassembly keeps within its limit", input);
        if (!datagram)
            continue;
        const auto whole = sender::ParseReassembled(fragment->key, datagram->whole);
        const std::string rebuilt = sender::UnfragmentedFrame(
            fragment->key, datagram->headers, datagram->ipAt, datagram->nextHeaderAt, datagram->whole);
        const sender::FrameContent again = sender::ParseFrame(link, rebuilt, std::uint32_t(rebuilt.size()));
        const auto* first = std::get_if<sender::UdpDatagram>(&whole);
        const auto* second = std::get_if<sender::UdpDatagram>(&again);
        // Only a datagram whose length fits IP's field once more is the same datagram unfragmented.
        if (first && datagram->whole.size() + datagram->headers.size() - datagram->ipAt < 65535)
            fuzz::Require(second && second->payload == first->payload, "made whole, it reads as one frame",
                          input);
    }
    reassembly.GiveUpWaiting();
    fuzz::Require(reassembly.Waiting() == 0, "nothing waits after the end", input);
}

void PutBig16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = char(value >> 8 & 0xFF);
    bytes[at + 1] = char(value & 0xFF);
}

// The writer's packet cut into fragments of `size` bytes (a multiple of 8), last first.
std::vector<std::string> Fragmented(const std::string& packet, bool ipv6, std::size_t size)
{
    const std::size_t headerSize = ipv6 ? 40 : 20;
    const std::string header = packet.substr(0, headerSize);
    const std::string body = packet.substr(headerSize);
    std::vector<std::string> fragments;
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string piece = body.substr(at, size);
        const bool more = at + size < body.size();
        std::string fragment = header;
        if (ipv6) {
            std::string extension(8, '\0');
            extension[0] = 17;
            PutBig16(extension, 2, std::uint32_t(at) | (more ? 1 : 0));
            extension[7] = 42; // identification
            fragment[6] = 44;
            PutBig16(fragment, 4, std::uint32_t(extension.size() + piece.size()));
            fragment += extension;
        } else {
            PutBig16(fragment, 2, std::uint32_t(headerSize + piece.size()));
            PutBig16(fragment, 6, (more ? 0x2000 : 0) | std::uint32_t(at / 8));
        }
        fragments.insert(fragments.begin(), fragment + piece);
    }
    return fragments;
}

void CheckRoundTrip(std::string_view payload, std::size_t pieceSize, std::string_view input)
{
    for (const bool ipv6 : {false, true}) {
        const char* from = ipv6 ? "[2001:db8::1]:40000" : "192.0.2.1:40000";
        const char* to = ipv6 ? "[2001:db8::2]:5555" : "192.0.2.2:5555";
        const capture::PacketEnds ends =
            capture::EndsOf(*capture::ParseEndpoint(from), *capture::ParseEndpoint(to));
        std::string packet;
        const bool built = capture::AppendUdpPacket(packet, ends, payload, 7);
        fuzz::Require(built == (payload.size() <= capture::MaxUdpPayload(ends.source.address.family)),
                      "the writer builds every datagram that fits", input);
        if (!built)
            continue;
        const sender::FrameContent content =
            sender::ParseFrame(sender::LinkType::RawIp, packet, std::uint32_t(packet.size()));
        const auto* datagram = std::get_if<sender::UdpDatagram>(&content);
        fuzz::Require(datagram && datagram->payload == payload && datagram->sourcePort == 40000 &&
                          datagram->destinationPort == 5555,
                      "what the writer builds reads back", input);

        sender::CaptureDatagrams datagrams(sender::LinkType::RawIp);
        std::vector<std::string> got;
        for (const std::string& fragment : Fragmented(packet, ipv6, pieceSize))
            if (std::optional<std::string> whole = datagrams.Add(fragment, std::uint32_t(fragment.size()), 0))
                got.push_back(std::move(*whole));
        datagrams.Finish();
        fuzz::Require(got.size() == 1 && got[0] == payload, "what the writer builds, fragmented, reads back",
                      input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size < 2)
        return 0;
    const sender::LinkType link = kLinks[data[0] % std::size(kLinks)];
    const std::string_view rest = input.substr(2);

    CheckFrame(link, rest, data[1] % 4 == 0 ? data[1] : 0, input);
    std::vector<std::string_view> frames;
    for (std::size_t start = 0;;) {
        const std::size_t mark = rest.find("FRAG", start);
        frames.push_back(
            rest.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start));
        if (mark == std::string_view::npos)
            break;
        start = mark + 4;
    }
    for (const std::string_view frame : frames)
        CheckFrame(link, frame, 0, input);
    CheckReassembly(link, frames, input);
    CheckRoundTrip(rest, (std::size_t(data[1] % 32) + 1) * 8, input);
    return 0;
}
