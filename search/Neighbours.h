#pragma once

// A datagram of a recording with the datagrams before and after it, for showing it whole: read from
// where a hit says its line starts, backwards for those before it, never from the file's start.
// The lines read are given to feed::FeedReader, so the datagrams are those a reader of the whole file
// finds: an arrival line gives its time and sender to the datagram line just after it; damaged lines
// are passed over, and a last line without its line end (torn, or being written) too.

#include "search/RecordingBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace search {

struct RecordedDatagram {
    std::uint64_t offset = 0;
    /// 1-based line number of the datagram's line in its file.
    std::uint64_t line = 0;
    std::optional<std::int64_t> utcMicros;
    std::string sender;
    std::string bytes;

    friend bool operator==(const RecordedDatagram&, const RecordedDatagram&) = default;
};

struct Neighbourhood {
    std::vector<RecordedDatagram> datagrams;
    /// The one asked for, in `datagrams`; none when the file no longer holds it or cannot be read.
    std::optional<std::size_t> chosen;
    /// The errno value of opening or reading the file when that failed, else 0.
    int error = 0;
};

/// Up to `around` datagrams on each side of the one whose line starts at `offset` of `file` and is
/// its `line`th. Reads a few of the longest datagrams' worth on each side at most.
Neighbourhood ReadNeighbours(RecordingBytes& file, std::uint64_t offset, std::uint64_t line,
                             std::size_t around);
/// The same from the file at `path`, opened by `open`.
Neighbourhood ReadNeighbours(const RecordingOpener& open, const std::string& path, std::uint64_t offset,
                             std::uint64_t line, std::size_t around);

} // namespace search
