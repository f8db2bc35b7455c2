#include "recording/UnfinishedRecordings.h"

#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace recording {

namespace {

// Room for a file's opening notes, and for its last line when that is a note.
constexpr std::size_t kHeadBytes = 64 * 1024;
constexpr std::size_t kTailBytes = 4 * 1024;

// The names of other recordings that the opening notes in `head` speak of.
void NamedInOpeningNotes(std::string_view head, std::set<std::string, std::less<>>& named)
{
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        if (end == std::string_view::npos)
            return;
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 1);
        if (feed::KindOfFeedLine(line) != feed::FeedLineKind::Note)
            return;
        // Each of those notes begins with the name it speaks of.
        const std::string_view text = line.substr(std::min<std::size_t>(3, line.size()));
        const std::string_view name = text.substr(0, text.find(' '));
        if (IsRecordingFileName(name))
            named.emplace(name);
    }
}

std::string_view LastLine(std::string_view tail)
{
    if (tail.ends_with('\n'))
        tail.remove_suffix(1);
    const std::size_t start = tail.rfind('\n');
    return start == std::string_view::npos ? tail : tail.substr(start + 1);
}

} // namespace

std::vector<std::string> UnfinishedRecordingNotes(Disk& disk, const std::string& folder)
{
    std::vector<FileEntry> files;
    if (disk.List(folder, files) != 0)
        return {};
    std::erase_if(files, [](const FileEntry& file) { return !IsRecordingFileName(file.name); });
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name > b.name; });

    // Newest first, so each file is weighed against what the later ones said of it.
    std::set<std::string, std::less<>> named;
    std::vector<std::string> notes;
    for (const FileEntry& file : files) {
        const std::string path = folder + '/' + file.name;
        bool held = false;
        FileEnds ends;
        if (disk.Held(path, held) != 0 || held || disk.ReadEnds(path, kHeadBytes, kTailBytes, ends) != 0)
            continue;
        const bool torn = ends.size > 0 && !ends.tail.ends_with('\n');
        if (!named.contains(file.name) && (torn || !IsClosingLine(LastLine(ends.tail))))
            notes.push_back(UnfinishedNote(file.name, ends.modifiedMicros, ends.size == 0, torn));
        NamedInOpeningNotes(ends.head, named);
    }
    std::reverse(notes.begin(), notes.end());
    return notes;
}

} // namespace recording
