#pragma once

// The recordings a search reads: every file the recorder names as a recording, oldest first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace search {

struct RecordingFile {
    std::string path;
    std::string name;
    /// The size when listed; a file being written may have grown since.
    std::uint64_t size = 0;
    /// The arrival of its first datagram, as its name says.
    std::optional<std::int64_t> startUtc;
};

/// Nothing when the folder does not exist or cannot be read.
std::vector<RecordingFile> ListRecordings(const std::string& folder);

/// The files that can hold arrivals in [since, until): recordings are written in arrival order and
/// each is named for its first, so a file ends before the next one begins.
std::vector<RecordingFile> FilesInRange(std::vector<RecordingFile> files,
                                        std::optional<std::int64_t> sinceUtc,
                                        std::optional<std::int64_t> untilUtc);

} // namespace search
