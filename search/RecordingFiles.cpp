#include "search/RecordingFiles.h"

#include "feed/FeedRecordLines.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace search {

namespace {

// "2026-12-15T16-00-01.123456Z.feed", perhaps with "-1" before the extension for a name taken.
std::optional<std::int64_t> StartOf(const std::string& name)
{
    if (name.size() < 27 + 5 || !name.ends_with(".feed"))
        return std::nullopt;
    std::string time = name.substr(0, 27);
    if (time[13] != '-' || time[16] != '-')
        return std::nullopt;
    time[13] = ':';
    time[16] = ':';
    return feed::ParseUtcMicros(time);
}

std::optional<std::int64_t> ModifiedOf(const std::filesystem::directory_entry& entry)
{
    std::error_code error;
    const std::filesystem::file_time_type written = entry.last_write_time(error);
    if (error)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::file_clock::to_sys(written).time_since_epoch())
        .count();
}

// File systems keep the time of the last write coarsely: to the clock's tick, or to 2 s on FAT.
constexpr std::int64_t kWriteTimeSlack = 5'000'000;

// A time before which `file` holds no arrival, or nothing when it may hold any later one. A recording
// ends with its last write. A last write before the file began is a time lost (a copy set it back); then
// only the next file's beginning bounds it, which holds for the files of one writer.
std::optional<std::int64_t> EndOf(const RecordingFile& file, std::optional<std::int64_t> nextStartUtc)
{
    if (file.modifiedUtc && file.startUtc && *file.modifiedUtc + kWriteTimeSlack >= *file.startUtc)
        return *file.modifiedUtc + kWriteTimeSlack;
    return nextStartUtc;
}

} // namespace

std::vector<RecordingFile> ListRecordings(const std::string& folder)
{
    std::vector<RecordingFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statError;
        if (!it->is_regular_file(statError))
            continue;
        RecordingFile file;
        file.name = it->path().filename().string();
        file.startUtc = StartOf(file.name);
        if (!file.startUtc)
            continue;
        file.path = it->path().string();
        const std::uintmax_t size = it->file_size(statError);
        file.size = statError ? 0 : size;
        file.modifiedUtc = ModifiedOf(*it);
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const RecordingFile& a, const RecordingFile& b) { return a.name < b.name; });
    return files;
}

std::vector<RecordingFile> FilesInRange(std::vector<RecordingFile> files,
                                        std::optional<std::int64_t> sinceUtc,
                                        std::optional<std::int64_t> untilUtc)
{
    std::vector<RecordingFile> kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (untilUtc && files[i].startUtc >= untilUtc)
            continue;
        const std::optional<std::int64_t> end =
            EndOf(files[i], i + 1 < files.size() ? files[i + 1].startUtc : std::nullopt);
        if (sinceUtc && end && *end <= *sinceUtc)
            continue;
        kept.push_back(std::move(files[i]));
    }
    return kept;
}

} // namespace search
