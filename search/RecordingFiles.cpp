#include "search/RecordingFiles.h"

#include "feed/FeedRecordLines.h"

#include <algorithm>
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
        if (sinceUtc && i + 1 < files.size() && files[i + 1].startUtc <= sinceUtc)
            continue;
        kept.push_back(std::move(files[i]));
    }
    return kept;
}

} // namespace search
