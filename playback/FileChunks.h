#pragma once

// One played file read from a place in chunks of whole lines. Each chunk is cut just before an arrival
// line, so an arrival line and the datagram line after it are never apart, and a chunk begins with an
// arrival line wherever the file has one within a chunk's reach: a place the seek index can keep, with
// the time it states. A line longer than any datagram's comes cut to one byte beyond that length, which
// the feed's reader reports, and what follows it is passed over to its line end.

#include "playback/SeekIndex.h"
#include "search/RecordingBytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace playback {

struct Chunk {
    /// Where its first line starts.
    Place place;
    /// Whole lines; the file's last chunk may end in a line without its line end.
    std::string bytes;
    /// The time its first line states, when that is an arrival line.
    std::optional<std::int64_t> firstArrival;
    /// The time the arrival line after it states, when it was cut before one.
    std::optional<std::int64_t> nextArrival;
};

class FileChunks {
public:
    /// Reads `file` (which must outlive it) from `start`, `chunkBytes` at a time (more than the longest
    /// line a datagram makes).
    FileChunks(search::RecordingBytes& file, Place start, std::size_t chunkBytes);

    /// The next chunk; false at the file's end, or at a failed read (Error()).
    bool Next(Chunk& chunk);
    /// The errno value of a read that failed, or 0.
    int Error() const { return error_; }

private:
    /// Reads from `at` to the end of the line it is in; false at the file's end or a failure.
    bool SkipLine(std::uint64_t& at);

    search::RecordingBytes& file_;
    Place at_;
    std::size_t chunkBytes_;
    std::string buffer_;
    bool ended_ = false;
    int error_ = 0;
};

/// The time the first arrival line among `bytes`, whole lines from a line start, states.
std::optional<std::int64_t> FirstArrivalIn(std::string_view bytes);
/// The time the last whole arrival line after a line end in `bytes` states: `bytes` may begin within a
/// line.
std::optional<std::int64_t> LastArrivalIn(std::string_view bytes);

} // namespace playback
