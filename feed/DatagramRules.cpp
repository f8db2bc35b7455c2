#include "feed/TextRules.h"

namespace feed {

namespace {
constexpr std::size_t kLogMarkerIndex = 46; // character 47
constexpr std::size_t kLogTailIndex = 55;   // character 56
constexpr std::size_t kLogTailLength = 512; // up to character 567
} // namespace

bool HasLogMarker(std::string_view datagram)
{
    return datagram.size() > kLogMarkerIndex && datagram[kLogMarkerIndex] == '!';
}

std::string ReduceLineFeeds(std::string_view datagram)
{
    return ReplaceAll(datagram, "\n\n", "\n");
}

std::string CutLogTail(std::string_view datagram)
{
    if (datagram.size() <= kLogTailIndex)
        return {};
    return std::string(datagram.substr(kLogTailIndex, kLogTailLength));
}

} // namespace feed
