#include "search/RecordingScanner.h"

#include "feed/DatagramOutcome.h"
#include "feed/TextRules.h"
#include "search/FileHandle.h"
#include "search/LineEnds.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace search {

namespace {

// Large enough to read at memory speed and to hold the longest line the reader takes; a longer line is
// damaged and is passed over.
constexpr std::size_t kBufferSize = std::size_t(260) << 10;
static_assert(kBufferSize > feed::FeedReader::kMaxLine);
constexpr std::size_t kPageSize = 4096;

// The start of the line that holds `at`. The search looks only before `at`, so a line end counts
// as part of the line it ends: in "ab\ncd", 1 and 2 give 0, and 4 gives 3.
std::size_t LineStart(std::string_view region, std::size_t at)
{
    const void* newline = at == 0 ? nullptr : ::memrchr(region.data(), '\n', at);
    return newline ? std::size_t(static_cast<const char*>(newline) - region.data()) + 1 : 0;
}

std::size_t LineEnd(std::string_view region, std::size_t at)
{
    const void* newline = std::memchr(region.data() + at, '\n', region.size() - at);
    return newline ? std::size_t(static_cast<const char*>(newline) - region.data()) : region.size();
}

} // namespace

RecordingScanner::RecordingScanner(const Query& query, std::size_t excerpt)
    : query_(query), excerpt_(excerpt), matcher_(query.text, query.matchCase, query.wholeWord),
      bulletinFilter_(query.text, query.matchCase), marker_("/M8", true), parser_(feed::FeedFormat::Recording)
{
    if (const std::string piece = LiteralPiece(query.text); !piece.empty())
        literal_.emplace(piece, query.matchCase);
}

std::optional<std::string_view> RecordingScanner::DecidingLineBefore(std::string_view region,
                                                                     std::size_t start)
{
    for (std::size_t at = start; at > 0;) {
        const std::size_t previous = LineStart(region, at - 1);
        const std::string_view line = region.substr(previous, at - 1 - previous);
        if (!feed::FeedLineParser::KeepsArrival(line))
            return line;
        at = previous;
    }
    return std::nullopt;
}

// Adds at most one hit for each text, for its first match. Time and sender are left for ScanLine
// to fill in.
void RecordingScanner::Add(const std::string& text, Kind kind, std::uint64_t offset,
                           std::vector<Candidate>& found) const
{
    const std::optional<TextMatch> match = matcher_.Find(text);
    if (!match)
        return;
    Hit hit;
    hit.file = file_;
    hit.offset = offset;
    hit.kind = kind;
    std::size_t from = 0, to = text.size();
    // With an excerpt of 10 and a match at 25 of length 4 in 100 bytes, the text is [15, 39),
    // matchAt is 10 and both ends are marked cut. An excerpt of 0 keeps the whole text.
    if (excerpt_ > 0) {
        from = match->at > excerpt_ ? match->at - excerpt_ : 0;
        to = std::min(text.size(), match->at + match->length + excerpt_);
    }
    hit.text = text.substr(from, to - from);
    hit.cutBefore = from > 0;
    hit.cutAfter = to < text.size();
    hit.matchAt = match->at - from;
    hit.matchLength = match->length;
    found.push_back({offset, kind, std::move(hit)});
}

void RecordingScanner::ScanLine(std::string_view region, std::size_t start, std::size_t end,
                                std::uint64_t base, bool bulletins, std::vector<Candidate>& found)
{
    // The line as the reader of the whole file takes it.
    if (!parser_.Parse(region.substr(start, end - start), true, record_) ||
        record_.kind != feed::FeedRecord::Kind::Datagram)
        return;
    // Its arrival, from the line that tells it, only when a time range or a match needs it.
    std::optional<std::optional<feed::Arrival>> arrival;
    const auto arrivalOf = [&]() -> const std::optional<feed::Arrival>& {
        if (!arrival)
            arrival = feed::FeedLineParser::ArrivalLeftBy(
                DecidingLineBefore(region, start).value_or(decidingLineBefore_));
        return *arrival;
    };
    if ((query_.sinceUtc || query_.untilUtc) &&
        !query_.Covers(arrivalOf() ? std::optional<std::int64_t>(arrivalOf()->utcMicros) : std::nullopt))
        return;
    const std::string& datagram = record_.bytes;
    const std::uint64_t offset = base + start;
    const std::size_t before = found.size();
    if (bulletins) {
        if (bulletinFilter_.CouldHold(datagram)) {
            const std::string bulletin = feed::RewriteBulletin(datagram);
            if (!bulletin.empty())
                Add(bulletin, Kind::Bulletin, offset, found);
        }
    } else {
        // The traffic log's entry as the window makes it with LF and Pause unticked.
        if (query_.Searches(Kind::Log)) {
            if (const std::optional<std::string> entry = feed::LogEntry(datagram, {}))
                Add(*entry, Kind::Log, offset, found);
        }
        if (query_.Searches(Kind::Raw))
            Add(datagram, Kind::Raw, offset, found);
    }
    for (std::size_t i = before; i < found.size(); ++i) {
        if (const std::optional<feed::Arrival>& known = arrivalOf()) {
            found[i].hit.utcMicros = known->utcMicros;
            found[i].hit.sender = known->sender;
        }
    }
}

// `region` must hold whole lines. The two passes may both add hits for one datagram and leave
// `found` out of file order, which Scan puts right by sorting.
void RecordingScanner::ScanRegion(std::string_view region, std::uint64_t base, std::vector<Candidate>& found)
{
    const char* const begin = region.data();
    const char* const end = begin + region.size();
    // The log and the raw datagram hold the query as the file does, but for escaped bytes.
    if (query_.Searches(Kind::Log) || query_.Searches(Kind::Raw)) {
        // The literal may be only a part of the query, so a find here just picks the line; the
        // matcher decides on the decoded text.
        if (literal_) {
            for (const char* at = literal_->Find(begin, end); at != end; at = literal_->Find(at, end)) {
                const std::size_t start = LineStart(region, std::size_t(at - begin));
                const std::size_t stop = LineEnd(region, std::size_t(at - begin));
                ScanLine(region, start, stop, base, false, found);
                // Goes on after this line's end, so a line holding the literal several times is
                // scanned once. The min keeps `at` from passing `end`, which the loop tests for
                // equality.
                at = begin + std::min(region.size(), stop + 1);
            }
        } else {
            for (std::size_t start = 0; start < region.size();) {
                const std::size_t stop = LineEnd(region, start);
                ScanLine(region, start, stop, base, false, found);
                start = stop + 1;
            }
        }
    }
    // A bulletin is the datagram rewritten: every datagram with a marker is a candidate.
    if (query_.Searches(Kind::Bulletin)) {
        // The marker is printable ASCII, so it can be looked for in the undecoded lines.
        for (const char* at = marker_.Find(begin, end); at != end; at = marker_.Find(at, end)) {
            const std::size_t start = LineStart(region, std::size_t(at - begin));
            const std::size_t stop = LineEnd(region, std::size_t(at - begin));
            ScanLine(region, start, stop, base, true, found);
            at = begin + std::min(region.size(), stop + 1);
        }
    }
}

bool RecordingScanner::Scan(const std::string& path, std::size_t file, const Sink& sink,
                            const std::atomic<bool>& cancel, std::atomic<std::uint64_t>& scanned)
{
    file_ = file;
    decidingLineBefore_.clear();
    const FileHandle handle(path);
    if (handle.Fd() < 0)
        return true;
    ::posix_fadvise(handle.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    buffer_.resize(kBufferSize + kPageSize);
    // Each read lands at the place within a page that it has within the file's pages: the kernel
    // copies several times slower to a place a few bytes past that.
    const auto placeOf = [this](std::uint64_t offset) {
        return std::size_t((offset - reinterpret_cast<std::uintptr_t>(buffer_.data())) % kPageSize);
    };
    std::vector<Candidate> found;
    std::uint64_t base = 0;         // the file offset of the bytes at `start`
    std::size_t start = placeOf(0); // where they are in buffer_
    std::uint64_t lineEnds = 0;     // before base
    std::size_t held = 0;           // bytes from earlier reads: the start of a line
    bool overlong = false;          // passing over a line too long to be a datagram's
    const auto keepFrom = [&](std::size_t from, std::size_t size) {
        base += from;
        held = size - from;
        const std::size_t next = placeOf(base);
        std::memmove(buffer_.data() + next, buffer_.data() + start + from, held);
        start = next;
    };
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        const ssize_t got = ::read(handle.Fd(), buffer_.data() + start + held, kBufferSize - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true; // what is held has no line end: torn, or still being written
        scanned.fetch_add(std::uint64_t(got), std::memory_order_relaxed);
        std::size_t size = held + std::size_t(got);
        if (overlong) {
            const void* newline = std::memchr(buffer_.data() + start, '\n', size);
            if (!newline) {
                keepFrom(size, size);
                continue;
            }
            keepFrom(std::size_t(static_cast<const char*>(newline) - (buffer_.data() + start)) + 1, size);
            ++lineEnds;
            size = held;
            overlong = false;
        }
        const std::string_view bytes(buffer_.data() + start, size);
        const std::size_t lastNewline = bytes.rfind('\n');
        if (lastNewline == std::string_view::npos) {
            if (size == kBufferSize) {
                overlong = true;
                decidingLineBefore_.clear();
                keepFrom(size, size);
            } else {
                held = size;
            }
            continue;
        }
        const std::string_view region = bytes.substr(0, lastNewline + 1);
        found.clear();
        ScanRegion(region, base, found);
        std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
            return a.offset != b.offset ? a.offset < b.offset : unsigned(a.kind) < unsigned(b.kind);
        });
        // Lines are counted up to each hit, then to the region's end.
        std::size_t counted = 0;
        for (Candidate& candidate : found) {
            const std::size_t at = std::size_t(candidate.offset - base);
            lineEnds += CountLineEnds(region.substr(counted, at - counted));
            counted = at;
            candidate.hit.line = lineEnds + 1;
            if (!sink(std::move(candidate.hit)))
                return false;
        }
        lineEnds += CountLineEnds(region.substr(counted));
        if (const std::optional<std::string_view> deciding = DecidingLineBefore(region, region.size()))
            decidingLineBefore_.assign(*deciding);
        keepFrom(lastNewline + 1, size);
    }
}

} // namespace search
