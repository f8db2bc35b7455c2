#include "recording/RecordingFolder.h"

#include "feed/FeedRecordLines.h"

#include <algorithm>

namespace recording {

namespace {

constexpr std::string_view kExtension = ".feed";

} // namespace

std::string RecordingFileName(std::int64_t utcMicros, int attempt)
{
    // Colons are awkward in file names on other systems and in shells.
    std::string name = feed::FormatUtcMicros(utcMicros);
    std::replace(name.begin(), name.end(), ':', '-');
    if (attempt > 0)
        name += '-' + std::to_string(attempt);
    return name + std::string(kExtension);
}

bool IsRecordingFileName(std::string_view name)
{
    if (!name.ends_with(kExtension) || name.size() < 27 + kExtension.size())
        return false;
    std::string time(name.substr(0, 27));
    time[13] = ':';
    time[16] = ':';
    return feed::ParseUtcMicros(time).has_value();
}

std::vector<std::string> OldestBeyondCap(std::vector<FileEntry> files, std::uint64_t cap,
                                         std::uint64_t reserve, std::string_view keep)
{
    std::erase_if(files, [](const FileEntry& file) { return !IsRecordingFileName(file.name); });
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    // A file being written, here or by another window, may still grow to its limit.
    const auto growing = [&](const FileEntry& file) { return file.held || file.name == keep; };
    std::uint64_t total = 0;
    for (const FileEntry& file : files)
        total += growing(file) ? std::max(file.size, reserve) : file.size;
    // A `keep` missing from the listing still needs its room.
    if (std::none_of(files.begin(), files.end(), [&](const FileEntry& file) { return file.name == keep; }))
        total += reserve;
    std::vector<std::string> oldest;
    for (const FileEntry& file : files) {
        if (total <= cap)
            break;
        if (growing(file))
            continue;
        oldest.push_back(file.name);
        // With cap 100, reserve 20, closed files of 50 and 40 and an empty `keep`, the total is
        // 110; removing the older leaves 60.
        total -= file.size;
    }
    return oldest;
}

} // namespace recording
