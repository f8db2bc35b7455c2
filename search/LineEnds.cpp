#include "search/LineEnds.h"

#include <algorithm>
#include <array>

namespace search {

std::uint64_t CountLineEnds(std::string_view bytes)
{
    // Lanes of byte-wide counters the compiler can keep in vector registers, emptied before one can
    // overflow: several times the speed of a byte-by-byte count.
    constexpr std::size_t kLanes = 32;
    constexpr std::size_t kRounds = 255;
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (bytes.size() - at >= kLanes) {
        std::array<unsigned char, kLanes> lanes{};
        const std::size_t rounds = std::min(kRounds, (bytes.size() - at) / kLanes);
        for (std::size_t round = 0; round < rounds; ++round, at += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                lanes[lane] = static_cast<unsigned char>(lanes[lane] + (bytes[at + lane] == '\n'));
        }
        for (const unsigned char lane : lanes)
            count += lane;
    }
    return count + std::uint64_t(std::count(bytes.begin() + std::ptrdiff_t(at), bytes.end(), '\n'));
}

} // namespace search
