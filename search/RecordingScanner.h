#pragma once

// Reads one recording from end to end and finds the query in each datagram's texts, at the speed of
// reading the file: it jumps to the lines whose raw bytes can hold the query, and only the bulletins
// that can hold it are rewritten. Each line it lands on is read by the one reader's rules
// (feed::FeedLineParser; its arrival, when needed, from the line before it that tells it), so it finds
// the datagrams a reader of the whole file finds: a last line without its line end is being written or
// was torn, and damaged lines are passed over.

#include "search/BulletinFilter.h"
#include "search/Hit.h"
#include "search/LiteralFinder.h"
#include "search/Query.h"
#include "search/TextMatcher.h"

#include "feed/FeedReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

class RecordingScanner {
public:
    /// Receives each hit in the file's order; false stops the scan.
    using Sink = std::function<bool(Hit&&)>;

    /// `excerpt`: how many bytes of the matching text to keep on each side of the match; 0 keeps it
    /// whole.
    explicit RecordingScanner(const Query& query, std::size_t excerpt = 0);

    /// Scans the file at `path`; its hits carry `file`. Adds the bytes read to `scanned` as it goes.
    /// False when the sink or `cancel` stopped it; a file that cannot be read counts as done.
    bool Scan(const std::string& path, std::size_t file, const Sink& sink, const std::atomic<bool>& cancel,
              std::atomic<std::uint64_t>& scanned);

private:
    struct Candidate {
        std::uint64_t offset;
        Kind kind;
        Hit hit;
    };
    void ScanRegion(std::string_view region, std::uint64_t base, std::vector<Candidate>& found);
    void ScanLine(std::string_view region, std::size_t start, std::size_t end, std::uint64_t base,
                  bool bulletins, std::vector<Candidate>& found);
    /// The nearest line before the one at `start` that tells its arrival (feed::FeedLineParser::
    /// KeepsArrival), if the region holds one.
    static std::optional<std::string_view> DecidingLineBefore(std::string_view region, std::size_t start);
    void Add(const std::string& text, Kind kind, std::uint64_t offset, std::vector<Candidate>& found) const;

    Query query_;
    std::size_t excerpt_;
    TextMatcher matcher_;
    std::optional<LiteralFinder> literal_;
    BulletinFilter bulletinFilter_;
    LiteralFinder marker_;
    std::size_t file_ = 0;
    feed::FeedLineParser parser_;
    // What the parser made of the line last read, its room kept. It is given no line before the one it
    // reads: arrivals are asked for apart, and only when needed.
    feed::FeedRecord record_;
    // The line of the regions before that tells the arrival of the next region's first lines.
    std::string decidingLineBefore_;
    std::vector<char> buffer_;
};

} // namespace search
