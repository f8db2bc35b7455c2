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
    /// When it was last written, as the file system says.
    std::optional<std::int64_t> modifiedUtc;
};

/// Nothing when the folder does not exist or cannot be read.
std::vector<RecordingFile> ListRecordings(const std::string& folder);

/// The files that can hold arrivals in [since, until). A recording holds arrivals from the time its name
/// gives to its last write: the files of two writers at once (a window and a recorder) interleave, so
/// the next file's beginning ends a file only among one writer's files, and is used only for a file
/// whose write time was lost.
std::vector<RecordingFile> FilesInRange(std::vector<RecordingFile> files,
                                        std::optional<std::int64_t> sinceUtc,
                                        std::optional<std::int64_t> untilUtc);

} // namespace search
