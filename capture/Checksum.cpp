#include "capture/Checksum.h"

namespace capture {

std::uint64_t AddToChecksum(std::uint64_t sum, std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // Four bytes at a time: 2^16 is 1 in ones' complement arithmetic, so a 32-bit big-endian word adds
    // as its two halves do. A 64-bit sum cannot overflow within any packet.
    for (; size >= 4; data += 4, size -= 4)
        sum += std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 |
               std::uint32_t(data[3]);
    if (size >= 2) {
        sum += std::uint32_t(data[0]) << 8 | data[1];
        data += 2;
        size -= 2;
    }
    // An odd last byte is the high half of a word padded with zero.
    if (size == 1)
        sum += std::uint32_t(data[0]) << 8;
    return sum;
}

std::uint16_t FinishChecksum(std::uint64_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

} // namespace capture
