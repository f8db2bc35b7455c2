/*
 * Reads a stretch of a recording around one datagram's line and returns that datagram with its
 * neighbours. It first counts line ends up to the window, then reads the window and walks its
 * lines, pairing each arrival line with the datagram that follows. The list is cut to size last,
 * since only then is it known where the chosen one stands. Failure to open the file or to find the
 * line gives an empty result.
 */
#include "search/Neighbours.h"

#include "core/FeedEscapes.h"
#include "core/FeedRecordLines.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace search {

namespace {

// Enough on each side for a few hundred datagrams of a kilobyte, escaped.
constexpr std::uint64_t kWindow = std::uint64_t(512) << 10;

} // namespace

Neighbourhood ReadNeighbours(const std::string& path, std::uint64_t offset, std::size_t around)
{
    Neighbourhood result;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return result;
    // Line numbers count every line end before the window.
    const std::uint64_t from = offset > kWindow ? offset - kWindow : 0;
    std::uint64_t line = 1;
    std::string chunk(std::size_t(1) << 20, '\0');
    for (std::uint64_t at = 0; at < from;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), from - at));
        file.read(chunk.data(), std::streamsize(want));
        const std::size_t got = std::size_t(file.gcount());
        if (got == 0)
            return result;
        // Counts only the `got` bytes just read, as the rest of the chunk may be left from an
        // earlier read.
        line += std::uint64_t(std::count(chunk.begin(), chunk.begin() + std::ptrdiff_t(got), '\n'));
        at += got;
    }
    // Covers the bytes before the offset and kWindow after it; near the end of the file the read
    // comes up short and the resize drops the unused tail.
    std::string window(std::size_t(offset - from + kWindow), '\0');
    file.read(window.data(), std::streamsize(window.size()));
    window.resize(std::size_t(file.gcount()));

    std::size_t start = 0;
    if (from > 0) {
        // The window begins inside a line: it starts at the next.
        start = window.find('\n');
        if (start == std::string::npos)
            return result;
        ++start;
        // With 3 line ends before the window, `line` is 4 for the line being skipped, so the first
        // one parsed is 5.
        ++line;
    }
    std::optional<core::Arrival> arrival;
    std::string bytes;
    while (start < window.size()) {
        const std::size_t end = window.find('\n', start);
        if (end == std::string::npos)
            break; // no line end: torn, or being written
        std::string_view text = std::string_view(window).substr(start, end - start);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        switch (core::KindOfFeedLine(text)) {
        case core::FeedLineKind::Arrival:
            arrival = core::ParseArrivalLine(text);
            break;
        case core::FeedLineKind::Note:
            arrival.reset();
            break;
        case core::FeedLineKind::Datagram:
            // A line that does not decode is left out of the list but still uses up its arrival
            // and its line number.
            if (core::DecodeEscapesInto(text, bytes)) {
                RecordedDatagram datagram{from + start, line, std::nullopt, {}, bytes};
                if (arrival) {
                    datagram.utcMicros = arrival->utcMicros;
                    datagram.sender = arrival->sender;
                }
                if (datagram.offset == offset)
                    result.chosen = result.datagrams.size();
                result.datagrams.push_back(std::move(datagram));
            }
            // An arrival belongs to one datagram; kept longer, it would give its time and sender
            // to the next.
            arrival.reset();
            break;
        }
        start = end + 1;
        ++line;
    }
    // Keep `around` on each side of the one chosen.
    if (!result.chosen)
        return Neighbourhood{};
    // With 10 datagrams, the 5th index chosen and `around` 2, the range is [3, 8) and `chosen`
    // becomes 2. Both ends are clamped, so fewer come back near the edges of the list.
    const std::size_t first = *result.chosen > around ? *result.chosen - around : 0;
    const std::size_t last = std::min(result.datagrams.size(), *result.chosen + around + 1);
    result.datagrams = std::vector<RecordedDatagram>(result.datagrams.begin() + std::ptrdiff_t(first),
                                                     result.datagrams.begin() + std::ptrdiff_t(last));
    *result.chosen -= first;
    return result;
}

} // namespace search
