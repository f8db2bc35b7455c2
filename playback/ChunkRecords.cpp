#include "playback/ChunkRecords.h"

#include <sstream>
#include <string>

namespace playback {

namespace {

// A note line ahead of the chunk's lines makes the reader read them by a recording's rules, whatever
// their first line is.
constexpr std::string_view kRecordingNote = "\\#\n";

// What the reader says of a line names its line number first: "line 7, column 3: ...".
void Renumber(feed::FeedRecord& record, std::uint64_t line)
{
    const std::string said = "line " + std::to_string(record.line);
    if (record.bytes.starts_with(said))
        record.bytes.replace(0, said.size(), "line " + std::to_string(line));
    record.line = line;
}

} // namespace

void ReadRecords(const Chunk& chunk, std::vector<feed::FeedRecord>& records)
{
    std::istringstream lines(std::string(kRecordingNote) + chunk.bytes);
    feed::FeedReader reader(lines);
    reader.Next();
    while (std::optional<feed::FeedRecord> record = reader.Next()) {
        Renumber(*record, record->line - 2 + chunk.place.line);
        records.push_back(std::move(*record));
    }
}

} // namespace playback
