#pragma once

// Where in the played recordings a time is found without reading them from their start: the times of
// some of their arrival lines with their places, taken as the files are read, never more than a bound.
// An entry is kept when it stands at least the spacing apart from its file's entries on either side;
// when the index is full, every other entry goes and the spacing doubles, so however long
// the recordings, a seek reads at most a few spacings' worth from the entry before its target.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace playback {

/// Where a line starts in the played recordings: which file, where in it, and its number there.
struct Place {
    std::size_t file = 0;
    std::uint64_t offset = 0;
    std::uint64_t line = 1;

    friend bool operator==(const Place&, const Place&) = default;
};

struct IndexEntry {
    /// The arrival that the line at `place` states.
    std::int64_t utcMicros = 0;
    Place place;

    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

class SeekIndex {
public:
    /// Keeps at most `most` entries (at least 2), `spacing` bytes apart at first.
    explicit SeekIndex(std::size_t most = 4096, std::uint64_t spacing = std::uint64_t(1) << 20);

    /// The place of an arrival line that was read, and its time.
    void Offer(std::int64_t utcMicros, Place place);
    /// Where to read `file` from to come to its first datagram of `utcMicros` or later: the last of the
    /// file's entries before the first that is as late; nothing when that is the file's start.
    std::optional<IndexEntry> Before(std::size_t file, std::int64_t utcMicros) const;

    std::size_t Size() const { return entries_.size(); }
    std::uint64_t Spacing() const { return spacing_; }
    const std::vector<IndexEntry>& Entries() const { return entries_; }

private:
    void Coarsen();

    std::size_t most_;
    std::uint64_t spacing_;
    /// By file, then offset.
    std::vector<IndexEntry> entries_;
};

} // namespace playback
