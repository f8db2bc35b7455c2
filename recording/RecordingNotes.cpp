#include "recording/RecordingNotes.h"

#include "feed/FeedRecordLines.h"

#include <algorithm>
#include <charconv>

namespace recording {

namespace {

constexpr std::string_view kClosed = "closed: ";
constexpr std::string_view kListening = "listening on ";
constexpr std::string_view kJoined = ", joined to ";
constexpr std::string_view kBetweenGroups = ", ";

} // namespace

std::string Count(std::uint64_t datagrams)
{
    return std::to_string(datagrams) + (datagrams == 1 ? " datagram" : " datagrams");
}

std::string HeaderNote(std::string_view fileName)
{
    return "dravik-demo recording; replay it with: dravik-feed --file " + std::string(fileName) +
           " (add --timed to keep the recorded spacing)";
}

std::string ListeningNote(std::string_view endpoint, const std::vector<std::string>& groups)
{
    std::string note = std::string(kListening) + std::string(endpoint);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        note += i == 0 ? kJoined : kBetweenGroups;
        note += groups[i];
    }
    return note;
}

std::string UnfinishedNote(std::string_view fileName, std::int64_t lastWrittenMicros, bool empty, bool torn)
{
    std::string note = std::string(fileName) + " did not end in order: last written at " +
                       feed::FormatUtcMicros(lastWrittenMicros) + "; ";
    if (empty)
        return note + "it is empty";
    return note + (torn ? "its last line is torn (cut off while being written; replays skip it)"
                        : "its last line is whole");
}

std::string CutShortNote(std::string_view fileName, std::string_view reason)
{
    return std::string(fileName) + " was cut short: " + std::string(reason);
}

std::string NotKeptNote(std::uint64_t count, std::string_view reason)
{
    return Count(count) + " could not be kept: " + std::string(reason);
}

std::string SystemDropsNote(std::uint64_t count, std::uint64_t total)
{
    return Count(count) + " dropped by the system here: the socket's receive queue was full (" +
           std::to_string(total) + " so far)";
}

std::string SilenceNote(std::int64_t fromMicros, std::int64_t toMicros, bool atEnd)
{
    const std::int64_t tenths = (toMicros - fromMicros) / 100'000;
    return "silent from " + feed::FormatUtcMicros(fromMicros) + " to " + feed::FormatUtcMicros(toMicros) +
           (atEnd ? ", when the recording ended" : "") + ": no datagram for " + std::to_string(tenths / 10) +
           '.' + std::to_string(tenths % 10) + " s";
}

std::string LostByRecorderNote(int pid, std::uint16_t port, std::uint64_t atMost)
{
    return "a recorder before this one (pid " + std::to_string(pid) + ", port " + std::to_string(port) +
           ") ended without closing: at most " + Count(atMost) +
           " it had read never reached its recording (the socket kept the rest for this one)";
}

std::string RotationNote(FileEnd end)
{
    return std::string(kClosed) +
           (end == FileEnd::SizeLimit ? "this file reached its size limit" : "a new UTC day began") +
           "; the recording goes on in the next file";
}

std::string EndNote(std::string_view why, std::uint64_t kept, std::uint64_t notKept)
{
    return std::string(kClosed) + "recording ended (" + std::string(why) + "); " + Count(kept) + " kept, " +
           std::to_string(notKept) + " not kept";
}

bool IsClosingLine(std::string_view line)
{
    return line.starts_with(feed::NoteLine(kClosed));
}

std::optional<std::uint64_t> SystemDropsCount(std::string_view note)
{
    // The two numbers are read, and the note is one only if it reads as SystemDropsNote writes it.
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    const char* end = note.data() + note.size();
    const auto counted = std::from_chars(note.data(), end, count);
    const std::size_t open = note.rfind('(');
    if (counted.ec != std::errc() || open == std::string_view::npos ||
        std::from_chars(note.data() + open + 1, end, total).ec != std::errc() ||
        SystemDropsNote(count, total) != note)
        return std::nullopt;
    return count;
}

std::optional<Listening> ListeningOf(std::string_view note)
{
    if (!note.starts_with(kListening))
        return std::nullopt;
    std::string_view rest = note.substr(kListening.size());
    const std::size_t joined = rest.find(kJoined);
    Listening listening{std::string(rest.substr(0, joined)), {}};
    if (joined != std::string_view::npos) {
        rest.remove_prefix(joined + kJoined.size());
        for (std::size_t end = 0; end != std::string_view::npos;) {
            end = rest.find(kBetweenGroups);
            listening.groups.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + kBetweenGroups.size());
        }
    }
    // Read back as written, or it is some other note that begins the same way.
    const bool emptyGroup =
        std::find(listening.groups.begin(), listening.groups.end(), std::string()) != listening.groups.end();
    if (listening.endpoint.empty() || emptyGroup ||
        ListeningNote(listening.endpoint, listening.groups) != note)
        return std::nullopt;
    return listening;
}

} // namespace recording
