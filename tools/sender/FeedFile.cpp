#include "tools/sender/FeedFile.h"

#include "feed/FeedReader.h"
#include "tools/sender/Limits.h"

#include <sstream>
#include <utility>

namespace sender {

FeedFileReader::FeedFileReader(std::istream& in) : reader_(std::make_unique<feed::FeedReader>(in)) {}

FeedFileReader::~FeedFileReader() = default;

FeedFileReader::Read FeedFileReader::Next(std::string& datagram, std::optional<std::int64_t>& arrival,
                                          std::string& text)
{
    if (failed_)
        return Read::End;
    while (std::optional<feed::FeedRecord> record = reader_->Next()) {
        std::string problem;
        switch (record->kind) {
        case feed::FeedRecord::Kind::Note:
            continue;
        case feed::FeedRecord::Kind::Damaged:
        case feed::FeedRecord::Kind::Torn:
            problem = std::move(record->bytes);
            break;
        case feed::FeedRecord::Kind::Datagram:
            if (record->bytes.size() > kMaxDatagramSize)
                problem =
                    "line " + std::to_string(record->line) + ": " + std::to_string(record->bytes.size()) +
                    " bytes, more than one UDP datagram can carry (" + std::to_string(kMaxDatagramSize) + ")";
            break;
        }
        if (problem.empty()) {
            datagram = std::move(record->bytes);
            arrival = record->arrival ? std::optional(record->arrival->utcMicros) : std::nullopt;
            return Read::Datagram;
        }
        if (reader_->IsRecording()) {
            // A recording is the monitor's work: what a crash or the disk spoilt is passed over, the rest
            // still replays.
            text = problem + "; skipped";
            return Read::Warning;
        }
        failed_ = true;
        text = std::move(problem);
        return Read::Failed;
    }
    return Read::End;
}

bool FeedFileReader::IsRecording() const
{
    return reader_->IsRecording();
}

std::variant<DecodedFeed, FeedFileError> DecodeFeedText(std::string_view text)
{
    std::istringstream in{std::string(text)};
    FeedFileReader reader(in);
    DecodedFeed feed;
    std::string datagram;
    std::optional<std::int64_t> arrival;
    std::string said;
    for (;;) {
        switch (reader.Next(datagram, arrival, said)) {
        case FeedFileReader::Read::Datagram:
            feed.datagrams.push_back(std::move(datagram));
            feed.arrivals.push_back(arrival);
            continue;
        case FeedFileReader::Read::Warning:
            feed.warnings.push_back(std::move(said));
            continue;
        case FeedFileReader::Read::Failed:
            return FeedFileError{std::move(said)};
        case FeedFileReader::Read::End:
            break;
        }
        return feed;
    }
}

} // namespace sender
