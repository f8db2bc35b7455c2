#include "playback/PlaybackFiles.h"

#include "feed/FeedRecordLines.h"
#include "playback/FileChunks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace playback {

namespace {

namespace fs = std::filesystem;

// Enough of a file's start for its header and its first datagram.
constexpr std::size_t kHeadBytes = 64 * 1024;

// The time of the first datagram of a file not named for it; empty, with the problem said, when it has none.
bool FindStart(search::RecordingFile& file, const search::RecordingOpener& open, std::string& problem)
{
    int error = 0;
    const std::unique_ptr<search::RecordingBytes> bytes = open(file.path, error);
    std::string head(kHeadBytes, '\0');
    std::size_t got = 0;
    if (bytes)
        error = bytes->ReadAt(0, head.data(), head.size(), got);
    if (!bytes || error != 0) {
        problem = file.path + " cannot be read: " + std::strerror(error);
        return false;
    }
    head.resize(got);
    if (feed::KindOfFeedLine(head) == feed::FeedLineKind::Datagram) {
        problem = file.path + " is no recording: it does not begin with a note";
        return false;
    }
    file.startUtc = FirstArrivalIn(head);
    if (!file.startUtc)
        problem = file.path + " holds no datagram to play";
    return file.startUtc.has_value();
}

// A file asked for by name: the folder's listing knows it when it is named as a recording.
search::RecordingFile Named(const fs::path& path,
                            std::map<std::string, std::vector<search::RecordingFile>>& folders)
{
    const std::string folder = path.parent_path().empty() ? std::string(".") : path.parent_path().string();
    auto listed = folders.find(folder);
    if (listed == folders.end())
        listed = folders.emplace(folder, search::ListRecordings(folder)).first;
    const std::string name = path.filename().string();
    for (const search::RecordingFile& file : listed->second) {
        if (file.name == name) {
            search::RecordingFile named = file;
            named.path = path.string();
            return named;
        }
    }
    search::RecordingFile other;
    other.path = path.string();
    other.name = name;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    other.size = error ? 0 : size;
    return other;
}

} // namespace

PlaybackFiles FindPlaybackFiles(const PlaybackRequest& request, const search::RecordingOpener& open)
{
    PlaybackFiles found;
    std::map<std::string, std::vector<search::RecordingFile>> folders;
    for (const std::string& asked : request.paths) {
        std::error_code error;
        const fs::file_status status = fs::status(asked, error);
        if (error) {
            found.problems.push_back(asked + " cannot be read: " + error.message());
            continue;
        }
        if (fs::is_directory(status)) {
            std::vector<search::RecordingFile> recordings = search::ListRecordings(asked);
            if (recordings.empty())
                found.problems.push_back(asked + " holds no recordings");
            found.files.insert(found.files.end(), recordings.begin(), recordings.end());
            continue;
        }
        search::RecordingFile file = Named(fs::path(asked), folders);
        std::string problem;
        if (file.startUtc || FindStart(file, open, problem))
            found.files.push_back(std::move(file));
        else
            found.problems.push_back(problem);
    }
    std::stable_sort(
        found.files.begin(), found.files.end(),
        [](const search::RecordingFile& a, const search::RecordingFile& b) { return a.name < b.name; });
    found.files = search::FilesInRange(std::move(found.files), request.sinceUtc, request.untilUtc);
    return found;
}

} // namespace playback
