// The one reader of feed files and recordings, for any bytes: it ends, numbers its records in order,
// gives a torn line only last, and a recording cut off anywhere gives back every datagram whose line
// was whole.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<feed::FeedRecord> ReadAll(const std::string& text)
{
    std::istringstream in(text);
    feed::FeedReader reader(in);
    std::vector<feed::FeedRecord> records;
    while (std::optional<feed::FeedRecord> record = reader.Next())
        records.push_back(std::move(*record));
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Any bytes as a file.
    const std::vector<feed::FeedRecord> records = ReadAll(std::string(input));
    for (std::size_t i = 0; i < records.size(); ++i) {
        fuzz::Require(i == 0 || records[i].line > records[i - 1].line, "records come in line order", input);
        fuzz::Require(records[i].kind != feed::FeedRecord::Kind::Torn || i + 1 == records.size(),
                      "a torn line is the last", input);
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
