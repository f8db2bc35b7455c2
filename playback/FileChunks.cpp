#include "playback/FileChunks.h"

#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "search/LineEnds.h"

#include <algorithm>
#include <string_view>

namespace playback {

namespace {

constexpr std::string_view kArrivalStart = "\n\\@";

// The line that starts at `at` of `bytes`, without its line end; empty when it has none in `bytes`.
std::optional<std::string_view> WholeLineAt(std::string_view bytes, std::size_t at)
{
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos)
        return std::nullopt;
    return bytes.substr(at, end - at);
}

std::optional<std::int64_t> ArrivalOf(std::optional<std::string_view> line)
{
    if (!line || feed::KindOfFeedLine(*line) != feed::FeedLineKind::Arrival)
        return std::nullopt;
    const std::optional<feed::Arrival> arrival = feed::ParseArrivalLine(*line);
    return arrival ? std::optional(arrival->utcMicros) : std::nullopt;
}

} // namespace

FileChunks::FileChunks(search::RecordingBytes& file, Place start, std::size_t chunkBytes)
    : file_(file), at_(start), chunkBytes_(std::max(chunkBytes, feed::FeedReader::kMaxLine + 2))
{
}

bool FileChunks::Next(Chunk& chunk)
{
    if (ended_ || error_ != 0)
        return false;
    buffer_.resize(chunkBytes_);
    std::size_t got = 0;
    if ((error_ = file_.ReadAt(at_.offset, buffer_.data(), buffer_.size(), got)) != 0 || got == 0)
        return false;
    const std::string_view read(buffer_.data(), got);
    chunk.place = at_;
    chunk.firstArrival = ArrivalOf(WholeLineAt(read, 0));
    chunk.nextArrival.reset();

    std::size_t cut = read.size();
    if (got == buffer_.size()) {
        // Before the last arrival line but the chunk's own first, else after the last line end.
        const std::size_t arrival = read.rfind(kArrivalStart);
        const std::size_t lineEnd = read.rfind('\n');
        if (arrival != std::string_view::npos) {
            cut = arrival + 1;
            chunk.nextArrival = ArrivalOf(WholeLineAt(read, cut));
        } else if (lineEnd != std::string_view::npos) {
            cut = lineEnd + 1;
        } else {
            // A line with no end in a chunk is longer than any datagram's: the reader gets enough of it to
            // say so, and the rest of it is passed over.
            chunk.bytes.assign(read.substr(0, feed::FeedReader::kMaxLine + 1));
            chunk.bytes += '\n';
            std::uint64_t next = at_.offset + got;
            if (!SkipLine(next))
                ended_ = true;
            at_.offset = next;
            ++at_.line;
            return true;
        }
    } else {
        ended_ = true;
    }
    chunk.bytes.assign(read.substr(0, cut));
    at_.offset += cut;
    at_.line += search::CountLineEnds(chunk.bytes);
    return true;
}

bool FileChunks::SkipLine(std::uint64_t& at)
{
    for (;;) {
        std::size_t got = 0;
        if ((error_ = file_.ReadAt(at, buffer_.data(), buffer_.size(), got)) != 0 || got == 0)
            return false;
        const std::size_t end = std::string_view(buffer_.data(), got).find('\n');
        if (end != std::string_view::npos) {
            at += end + 1;
            return true;
        }
        at += got;
    }
}

std::optional<std::int64_t> FirstArrivalIn(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::optional<std::int64_t> arrival = ArrivalOf(WholeLineAt(bytes, at)))
            return arrival;
        const std::size_t next = bytes.find(kArrivalStart, at);
        if (next == std::string_view::npos)
            return std::nullopt;
        at = next + 1;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LastArrivalIn(std::string_view bytes)
{
    for (std::size_t end = bytes.size(); end > 0;) {
        const std::size_t found = bytes.rfind(kArrivalStart, end - 1);
        if (found == std::string_view::npos)
            return std::nullopt;
        if (const std::optional<std::int64_t> arrival = ArrivalOf(WholeLineAt(bytes, found + 1)))
            return arrival;
        end = found;
    }
    return std::nullopt;
}

} // namespace playback
