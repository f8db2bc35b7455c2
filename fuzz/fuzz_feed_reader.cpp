// The one reader of feed files and recordings, for any bytes: it ends, numbers its records in order,
// gives a torn line only last, reads bytes in memory as it reads a stream, and a recording cut off
// anywhere gives back every datagram whose line was whole.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<feed::FeedRecord> ReadAll(feed::FeedReader& reader)
{
    std::vector<feed::FeedRecord> records;
    while (std::optional<feed::FeedRecord> record = reader.Next())
        records.push_back(std::move(*record));
    return records;
}

std::vector<feed::FeedRecord> ReadAll(const std::string& text, bool* recording = nullptr)
{
    std::istringstream in(text);
    feed::FeedReader reader(in);
    std::vector<feed::FeedRecord> records = ReadAll(reader);
    if (recording)
        *recording = reader.IsRecording();
    return records;
}

bool Same(const feed::FeedRecord& a, const feed::FeedRecord& b)
{
    return a.kind == b.kind && a.line == b.line && a.offset == b.offset && a.bytes == b.bytes &&
           a.arrival == b.arrival;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Any bytes as a file.
    bool recording = false;
    const std::vector<feed::FeedRecord> records = ReadAll(std::string(input), &recording);
    for (std::size_t i = 0; i < records.size(); ++i) {
        fuzz::Require(i == 0 || records[i].line > records[i - 1].line, "records come in line order", input);
        fuzz::Require(records[i].kind != feed::FeedRecord::Kind::Torn || i + 1 == records.size(),
                      "a torn line is the last", input);
    }
    feed::FeedReader memory(input, recording ? feed::FeedFormat::Recording : feed::FeedFormat::Plain);
    const std::vector<feed::FeedRecord> fromMemory = ReadAll(memory);
    fuzz::Require(fromMemory.size() == records.size() &&
                      std::equal(records.begin(), records.end(), fromMemory.begin(), Same),
                  "bytes in memory read as a stream does", input);

    // Each line alone, after the nearest line before it that tells its arrival, as the search jumps to
    // lines.
    const feed::FeedFormat format = recording ? feed::FeedFormat::Recording : feed::FeedFormat::Plain;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t deciding = i;
        while (deciding > 0 && feed::FeedLineParser::KeepsArrival(lines[deciding - 1]))
            --deciding;
        feed::FeedLineParser parser(format);
        parser.After(deciding > 0 ? lines[deciding - 1] : std::string_view());
        feed::FeedRecord alone;
        const bool ended = lines[i].data() + lines[i].size() < input.data() + input.size();
        const bool made = parser.Parse(lines[i], ended, alone);
        const bool own = next < records.size() && records[next].line == i + 1;
        fuzz::Require(made == own, "a line alone makes a record when it does in the whole file", input);
        if (!own)
            continue;
        alone.line = records[next].line;
        alone.offset = records[next].offset;
        if (alone.kind == feed::FeedRecord::Kind::Damaged || alone.kind == feed::FeedRecord::Kind::Torn)
            alone.bytes.insert(0, "line " + std::to_string(i + 1));
        fuzz::Require(Same(alone, records[next]), "a line alone reads as in the whole file", input);
        ++next;
    }

    // The input as datagrams (split at '|') recorded, then cut where its first byte says.
    std::vector<std::string> datagrams;
    std::string text = feed::NoteLine("recording") + '\n';
    std::size_t start = 0;
    for (std::size_t bar = 0; bar <= input.size(); ++bar) {
        if (bar < input.size() && input[bar] != '|')
            continue;
        datagrams.emplace_back(input.substr(start, bar - start));
        text += feed::ArrivalLine({std::int64_t(bar), "[::1]:1"}) + '\n' +
                feed::EncodeEscapes(datagrams.back()) + '\n';
        start = bar + 1;
    }
    const std::size_t cut = size > 0 ? text.size() * data[0] / 255 : text.size();
    std::size_t read = 0;
    for (const feed::FeedRecord& record : ReadAll(text.substr(0, cut))) {
        fuzz::Require(record.kind != feed::FeedRecord::Kind::Damaged, "the writer's lines are never damaged",
                      input);
        if (record.kind == feed::FeedRecord::Kind::Datagram) {
            fuzz::Require(read < datagrams.size() && record.bytes == datagrams[read],
                          "whole datagrams come back", input);
            ++read;
        }
    }
    return 0;
}
