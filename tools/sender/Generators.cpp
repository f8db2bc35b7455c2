#include "tools/sender/Generators.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace sender {

namespace {

constexpr std::size_t kLogMarkerIndex = 46;
constexpr std::size_t kLogHeaderSize = 46;
// Random lengths stay at or under this half of the time, so most random datagrams fit the
// monitor's 1024-byte receive buffer and exercise its text handling rather than its size check.
constexpr std::size_t kShortRandomSize = 1100;

std::string Sequence(std::uint64_t index, int width)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(index));
    return digits;
}

std::string Repeated(std::string_view phrase, std::size_t size)
{
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += phrase;
    text.resize(size);
    return text;
}

std::uint64_t Below(std::mt19937_64& generator, std::uint64_t bound)
{
    return bound == 0 ? 0 : generator() % bound;
}

} // namespace

std::string GeneratedDatagram(std::uint64_t index, const GenerateSettings& settings)
{
    const std::string sequence = Sequence(index, 8);
    std::string datagram;
    if (settings.logMarker) {
        datagram = "BENCH " + sequence + " CAM001 A12-N KM14";
        datagram.resize(kLogHeaderSize, ' ');
        datagram += '!';
        datagram += sequence;
    }

    const bool bulletin = settings.bulletinEvery != 0 && index % settings.bulletinEvery == 0;
    if (bulletin) {
        const bool first = (index / settings.bulletinEvery) % 2 == 0;
        datagram += first ? "/M80 " : "/M81 ";
        datagram += "07:00/7121 Bench " + sequence + "/Q04 ";
        datagram += Repeated("Kivo index steady/. banks/, miners EK/,harbour/Q21 ferries on time /F04 ID=1/T",
                             settings.size > datagram.size() ? settings.size - datagram.size() : 0);
    } else {
        datagram += "Bench " + sequence + ": ";
        datagram += Repeated("A12 km 14 traffic steady, 80 km/h; harbour tunnel open; ",
                             settings.size > datagram.size() ? settings.size - datagram.size() : 0);
    }
    datagram.resize(settings.size);
    return datagram;
}

std::string RandomDatagram(std::mt19937_64& generator, const RandomSettings& settings)
{
    static constexpr std::array<std::string_view, 22> pieces = {
        "/M80", "/M81", "/M81/G57", "/M81/G47",    "/Q04", "/Q21",  "/Q24", "/7121",
        "/F04", "/T",   "EK/,",     "- #T1",       "/.",   "/,",    "  ",   std::string_view("\0", 1),
        "\r\n", "\n\n", "\t",       "<img src=x>", "<b>",  "&amp;",
    };

    std::size_t size = 0;
    if (settings.size) {
        size = *settings.size;
    } else {
        const bool shortOne = Below(generator, 2) == 0;
        const std::size_t limit = shortOne ? std::min(settings.maxSize, kShortRandomSize) : settings.maxSize;
        size = static_cast<std::size_t>(Below(generator, limit + 1));
    }

    std::string datagram(size, '\0');
    for (char& byte : datagram)
        byte = static_cast<char>(Below(generator, 256));

    const std::size_t scatter = size / 32 + 1;
    for (std::size_t i = 0; i < scatter; ++i) {
        const std::string_view piece = pieces[Below(generator, pieces.size())];
        if (piece.size() > size)
            continue;
        const std::size_t at = static_cast<std::size_t>(Below(generator, size - piece.size() + 1));
        datagram.replace(at, piece.size(), piece);
    }
    if (size > kLogMarkerIndex && Below(generator, 2) == 0)
        datagram[kLogMarkerIndex] = '!';
    return datagram;
}

} // namespace sender
