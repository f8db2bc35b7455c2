#pragma once

// What lives in the recordings' folder: files named for the UTC time of their first datagram, so their
// names sort by age, and the rule that removes the oldest to keep the folder within its cap.

#include "recording/Disk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

/// "2026-12-15T16-00-01.123456Z.feed"; a later `attempt` adds "-1", "-2"... for a name already taken.
std::string RecordingFileName(std::int64_t utcMicros, int attempt = 0);
bool IsRecordingFileName(std::string_view name);

/// The oldest recordings to remove, oldest first, so that those left stay within `cap`, counting every
/// held file and `keep` (the file just begun) at no less than `reserve`, the most a file may grow to.
/// Files that are no recordings are not counted; held files and `keep` are never chosen.
std::vector<std::string> OldestBeyondCap(std::vector<FileEntry> files, std::uint64_t cap,
                                         std::uint64_t reserve, std::string_view keep = {});

} // namespace recording
