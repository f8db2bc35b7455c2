#pragma once

// A datagram of a recording with the datagrams before and after it, read back from where a hit says
// its line starts, for showing it whole.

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
};

struct Neighbourhood {
    std::vector<RecordedDatagram> datagrams;
    /// The one asked for, in `datagrams`; none when the file no longer holds it.
    std::optional<std::size_t> chosen;
};

/// Up to `around` datagrams on each side of the one whose line starts at `offset` in `path`.
Neighbourhood ReadNeighbours(const std::string& path, std::uint64_t offset, std::size_t around);

} // namespace search
