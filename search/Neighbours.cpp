#include "search/Neighbours.h"

#include "feed/FeedReader.h"
#include "search/LineEnds.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace search {

namespace {

// The first read on each side: a few dozen datagrams of a kilobyte, escaped. Each further read
// doubles it.
constexpr std::uint64_t kFirstReach = std::uint64_t(64) << 10;
// The longest line the reader takes as a datagram's, its line end and an arrival line before it.
constexpr std::uint64_t kLongestRecord = feed::FeedReader::kMaxLine + 1 + 128;

// [from, from + size) into `into`; fewer bytes only at the file's end.
int ReadSpan(RecordingBytes& file, std::uint64_t from, std::uint64_t size, std::string& into)
{
    into.resize(std::size_t(size));
    std::size_t got = 0;
    const int error = file.ReadAt(from, into.data(), into.size(), got);
    into.resize(error == 0 ? got : 0);
    return error;
}

// The number of the first line of `lines` (whole lines, numbered from 1) that tells the arrival of the
// datagram lines after it (feed::FeedLineParser::KeepsArrival). Before it, the lines before `lines` would
// tell.
std::uint64_t FirstDecidingLine(std::string_view lines)
{
    std::uint64_t number = 1;
    for (std::size_t start = 0; start < lines.size(); ++number) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        if (!feed::FeedLineParser::KeepsArrival(lines.substr(start, end - start)))
            break;
        start = end + 1;
    }
    return number;
}

// How many datagrams the whole lines of `lines` hold after its first deciding line.
std::size_t CountDatagrams(std::string_view lines)
{
    const std::uint64_t deciding = FirstDecidingLine(lines);
    feed::FeedReader reader(lines, feed::FeedFormat::Recording);
    feed::FeedRecord record;
    std::size_t count = 0;
    while (reader.Next(record))
        count += record.kind == feed::FeedRecord::Kind::Datagram && record.line > deciding;
    return count;
}

// The datagrams of `lines` (whole lines, the first at `start` of the file), as a reader from the file's
// start takes them. When the lines before are `unknown`, those up to the first deciding line are left
// out, but for the one at `chosenOffset`.
Neighbourhood Datagrams(std::string_view lines, feed::LinePlace start, bool unknown,
                        std::uint64_t chosenOffset)
{
    Neighbourhood result;
    const std::uint64_t undecided = unknown ? start.line + FirstDecidingLine(lines) - 1 : 0;
    feed::FeedReader reader(lines, feed::FeedFormat::Recording, start);
    feed::FeedRecord record;
    while (reader.Next(record)) {
        if (record.kind != feed::FeedRecord::Kind::Datagram ||
            (record.line <= undecided && record.offset != chosenOffset))
            continue;
        RecordedDatagram datagram{record.offset, record.line, std::nullopt, {}, record.bytes};
        if (record.arrival) {
            datagram.utcMicros = record.arrival->utcMicros;
            datagram.sender = record.arrival->sender;
        }
        if (datagram.offset == chosenOffset)
            result.chosen = result.datagrams.size();
        result.datagrams.push_back(std::move(datagram));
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

    // Backwards from the offset, twice as far each time, until `around` datagrams stand before it after
    // a line that tells whether the first of them has an arrival line. Past a few of the longest lines'
    // worth, the one asked for is kept even when only notes stand before it.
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
        if (from == 0 || span >= reach || CountDatagrams(std::string_view(before).substr(first)) >= around)
            break;
    }

    // Forwards from the offset the same way, until `around` datagrams follow its line or the file ends.
    std::string after;
    for (std::uint64_t span = kFirstReach;; span = std::min(span * 2, reach)) {
        if (const int error = ReadSpan(file, offset, span, after))
            return Failed(error);
        if (after.size() < span || span >= reach || CountDatagrams(after) >= around)
            break;
    }
    after.resize(after.rfind('\n') + 1); // whole lines: the read may end inside one

    const std::string lines = before.substr(first) + after;
    const std::uint64_t linesBefore = CountLineEnds(std::string_view(before).substr(first));
    Neighbourhood result =
        Datagrams(lines, {line > linesBefore ? line - linesBefore : 1, offset - (before.size() - first)},
                  from > 0, offset);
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
