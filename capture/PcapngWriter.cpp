#include "capture/PcapngWriter.h"

#include "capture/UdpPacket.h"
#include "capture/Utf8Text.h"

namespace capture {

namespace {

// Block types and option codes of the pcapng format (draft-ietf-opsawg-pcapng).
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescriptionBlock = 1;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kComment = 1;
constexpr std::uint16_t kUserApplication = 4;
constexpr std::uint16_t kInterfaceName = 2;
constexpr std::uint16_t kInterfaceDescription = 3;
constexpr std::uint16_t kTimestampResolution = 9;
constexpr std::uint16_t kDropCount = 4;
constexpr std::size_t kLargestOption = 65535;

// Ethernet, as Linux captures loopback: both families on one interface, and read by every tool. libpcap
// (so tcpdump) refuses interfaces of different link types in one file, which rules out LINKTYPE_IPV4
// beside LINKTYPE_IPV6; and it compares a second interface's LINKTYPE_RAW (101) with the DLT_RAW (12) it
// made of the first, which rules out raw IP for more than one interface.
constexpr std::uint16_t kLinkTypeEthernet = 1;
constexpr std::uint16_t kEtherTypeIPv4 = 0x0800;
constexpr std::uint16_t kEtherTypeIPv6 = 0x86DD;
// Room for the largest IPv6 frame (14 + 40 + 8 + 65527 bytes); tcpdump's own default.
constexpr std::uint32_t kSnapLength = 262144;
constexpr char kMicroseconds = 6;

constexpr std::string_view kApplication = "dravik-demo " DRAVIK_VERSION;

void Put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Fills in a length once the block is built.
void Put32At(std::string& out, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Loopback's frame: no hardware addresses, only the type of what follows.
void AppendEthernetHeader(std::string& out, net::Family family)
{
    out.append(12, '\0');
    const std::uint16_t type = family == net::Family::IPv4 ? kEtherTypeIPv4 : kEtherTypeIPv6;
    out += static_cast<char>(type >> 8);
    out += static_cast<char>(type & 0xFF);
}

void PadTo32Bits(std::string& out)
{
    out.append((4 - out.size() % 4) % 4, '\0');
}

// A comment as the option takes it: UTF-8, cut at a character's start so it fits.
std::string CommentText(std::string_view comment)
{
    std::string text = ValidUtf8(comment);
    if (text.size() > kLargestOption) {
        std::size_t cut = kLargestOption;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

} // namespace

PcapngWriter::PcapngWriter(std::ostream& out) : out_(out)
{
    BeginBlock(kSectionHeaderBlock);
    Put32(block_, kByteOrderMagic);
    Put16(block_, 1); // version 1.0
    Put16(block_, 0);
    // The section's length is not known while streaming: -1 says so.
    Put64(block_, ~std::uint64_t{0});
    PutOption(kUserApplication, kApplication);
    EndBlock();
}

int PcapngWriter::AddInterface(const Endpoint& listened, const InterfaceNames& names)
{
    const std::string where = net::EndpointText(listened.address, listened.port);
    BeginBlock(kInterfaceDescriptionBlock);
    Put16(block_, kLinkTypeEthernet);
    Put16(block_, 0);
    Put32(block_, kSnapLength);
    PutOption(kInterfaceName, CommentText(names.name.empty() ? where : names.name));
    PutOption(
        kInterfaceDescription,
        CommentText(names.description.empty() ? "UDP datagrams received on " + where : names.description));
    PutOption(kTimestampResolution, std::string_view(&kMicroseconds, 1));
    EndBlock();
    interfaces_.push_back(listened);
    return static_cast<int>(interfaces_.size() - 1);
}

PcapngWriter::Result PcapngWriter::AddPacket(int interface, std::int64_t utcMicros, const Endpoint& source,
                                             std::string_view payload, std::span<const std::string> comments,
                                             std::optional<std::uint64_t> systemDrops)
{
    if (interface < 0 || static_cast<std::size_t>(interface) >= interfaces_.size())
        return Result::NoSuchInterface;
    if (utcMicros < 0)
        return Result::BeforeEpoch;
    const PacketEnds ends = EndsOf(source, interfaces_[static_cast<std::size_t>(interface)]);
    if (payload.size() > MaxUdpPayload(ends.source.address.family))
        return Result::TooLarge;

    BeginBlock(kEnhancedPacketBlock);
    Put32(block_, static_cast<std::uint32_t>(interface));
    const auto time = static_cast<std::uint64_t>(utcMicros);
    Put32(block_, static_cast<std::uint32_t>(time >> 32));
    Put32(block_, static_cast<std::uint32_t>(time));
    const std::size_t lengths = block_.size();
    Put64(block_, 0);
    const net::Family family = ends.source.address.family;
    AppendEthernetHeader(block_, family);
    AppendUdpPacket(block_, ends, payload, family == net::Family::IPv4 ? nextIdentification_++ : 0);
    // Captured whole: the captured length is the length on the wire.
    const auto packetLength = static_cast<std::uint32_t>(block_.size() - lengths - 8);
    Put32At(block_, lengths, packetLength);
    Put32At(block_, lengths + 4, packetLength);
    PadTo32Bits(block_);

    for (const std::string& comment : comments)
        PutOption(kComment, CommentText(comment));
    if (systemDrops) {
        std::string count;
        Put64(count, *systemDrops);
        PutOption(kDropCount, count);
    }
    EndBlock();
    return Result::Written;
}

void PcapngWriter::BeginBlock(std::uint32_t type)
{
    block_.clear();
    blockHasOptions_ = false;
    Put32(block_, type);
    Put32(block_, 0); // the total length, once known
}

void PcapngWriter::PutOption(std::uint16_t code, std::string_view value)
{
    Put16(block_, code);
    Put16(block_, static_cast<std::uint32_t>(value.size()));
    block_ += value;
    PadTo32Bits(block_);
    blockHasOptions_ = true;
}

void PcapngWriter::EndBlock()
{
    if (blockHasOptions_) {
        Put16(block_, kEndOfOptions);
        Put16(block_, 0);
    }
    const auto total = static_cast<std::uint32_t>(block_.size() + 4);
    Put32(block_, total);
    Put32At(block_, 4, total);
    out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
}

} // namespace capture
