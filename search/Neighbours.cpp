#include "search/Neighbours.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "search/LineEnds.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace search {

namespace {

// The first read on each side: a few dozen datagrams of a kilobyte, escaped. Each further read
// doubles it.
constexpr std::uint64_t kFirstReach = std::uint64_t(64) << 10;
// The longest line a datagram makes (65,507 bytes, each escaped as four), its line end and an
// arrival line before it.
constexpr std::uint64_t kLongestRecord = 65'507 * 4 + 1 + 128;

// [from, from + size) into `into`; fewer bytes only at the file's end.
int ReadSpan(RecordingBytes& file, std::uint64_t from, std::uint64_t size, std::string& into)
{
    into.resize(std::size_t(size));
    std::size_t got = 0;
    const int error = file.ReadAt(from, into.data(), into.size(), got);
    into.resize(error == 0 ? got : 0);
    return error;
}

std::string_view WithoutCarriageReturn(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// How many datagrams that decode the complete lines of `lines` hold, the first `skip` lines not
// counted.
std::size_t CountDatagrams(std::string_view lines, std::size_t skip)
{
    std::size_t count = 0;
    std::string bytes;
    for (std::size_t start = 0;;) {
        const std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos)
            return count;
        const std::string_view line = WithoutCarriageReturn(lines.substr(start, end - start));
        if (skip > 0)
            --skip;
        else if (feed::KindOfFeedLine(line) == feed::FeedLineKind::Datagram &&
                 feed::DecodeEscapesInto(line, bytes))
            ++count;
        start = end + 1;
    }
}

// The datagrams of `lines` (complete lines, the first at `offset` of the file and its `line`th), as a
// reader from the file's start takes them. A first line that is `context` only tells whether the
// next has an arrival line.
Neighbourhood Datagrams(std::string_view lines, std::uint64_t offset, std::uint64_t line, bool context,
                        std::uint64_t chosenOffset)
{
    Neighbourhood result;
    std::optional<feed::Arrival> arrival;
    std::string bytes;
    for (std::size_t start = 0; start < lines.size(); ++line, context = false) {
        const std::size_t end = lines.find('\n', start);
        const std::string_view text = WithoutCarriageReturn(lines.substr(start, end - start));
        switch (feed::KindOfFeedLine(text)) {
        case feed::FeedLineKind::Arrival:
            arrival = feed::ParseArrivalLine(text);
            break;
        case feed::FeedLineKind::Note:
            arrival.reset();
            break;
        case feed::FeedLineKind::Datagram:
            if (!context && feed::DecodeEscapesInto(text, bytes)) {
                RecordedDatagram datagram{offset + start, line, std::nullopt, {}, bytes};
                if (arrival) {
                    datagram.utcMicros = arrival->utcMicros;
                    datagram.sender = arrival->sender;
                }
                if (datagram.offset == chosenOffset)
                    result.chosen = result.datagrams.size();
                result.datagrams.push_back(std::move(datagram));
            }
            arrival.reset();
            break;
        }
        start = end + 1;
    }
    return result;
}

Neighbourhood Failed(int error)
{
    Neighbourhood failed;
    failed.error = error;
    return failed;
}

} // namespace

Neighbourhood ReadNeighbours(RecordingBytes& file, std::uint64_t offset, std::uint64_t line,
                             std::size_t around)
{
    const std::uint64_t reach = (around + 1) * kLongestRecord;

    // Backwards from the offset, twice as far each time, until `around` datagrams stand before it
    // after one line more, which tells whether the first of them has an arrival line.
    std::string before;
    std::size_t first = 0; // where the first whole line of `before` starts
    std::uint64_t from = offset;
    for (std::uint64_t span = std::min(kFirstReach, offset);; span = std::min({span * 2, reach, offset})) {
        from = offset - span;
        if (const int error = ReadSpan(file, from, span, before))
            return Failed(error);
        // Shorter than it was, or changed so that no line starts at the offset.
        if (before.size() < span || (!before.empty() && before.back() != '\n'))
            return {};
        first = from == 0 ? 0 : before.find('\n') + 1;
        if (from == 0 || span >= reach || CountDatagrams(std::string_view(before).substr(first), 1) >= around)
            break;
    }

    // Forwards from the offset the same way, until `around` datagrams follow its line or the file ends.
    std::string after;
    for (std::uint64_t span = kFirstReach;; span = std::min(span * 2, reach)) {
        if (const int error = ReadSpan(file, offset, span, after))
            return Failed(error);
        if (after.size() < span || span >= reach || CountDatagrams(after, 1) >= around)
            break;
    }
    after.resize(after.rfind('\n') + 1); // a torn last line is no datagram

    const std::string lines = before.substr(first) + after;
    const std::uint64_t linesBefore = CountLineEnds(std::string_view(before).substr(first));
    Neighbourhood result = Datagrams(lines, offset - (before.size() - first),
                                     line > linesBefore ? line - linesBefore : 1, from > 0, offset);
    // Keep `around` on each side of the one chosen.
    if (!result.chosen)
        return Neighbourhood{};
    const std::size_t firstKept = *result.chosen > around ? *result.chosen - around : 0;
    const std::size_t lastKept = std::min(result.datagrams.size(), *result.chosen + around + 1);
    result.datagrams = std::vector<RecordedDatagram>(result.datagrams.begin() + std::ptrdiff_t(firstKept),
                                                     result.datagrams.begin() + std::ptrdiff_t(lastKept));
    *result.chosen -= firstKept;
    return result;
}

Neighbourhood ReadNeighbours(const RecordingOpener& open, const std::string& path, std::uint64_t offset,
                             std::uint64_t line, std::size_t around)
{
    int error = 0;
    const std::unique_ptr<RecordingBytes> file = open(path, error);
    if (!file)
        return Failed(error != 0 ? error : EIO);
    return ReadNeighbours(*file, offset, line, around);
}

} // namespace search
