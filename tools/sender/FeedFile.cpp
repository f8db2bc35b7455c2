#include "tools/sender/FeedFile.h"

#include "feed/FeedReader.h"
#include "tools/sender/Limits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace sender {

namespace {

std::variant<DecodedFeed, FeedFileError> Decode(std::string&& text)
{
    DecodedFeed feed;
    std::istringstream in(std::move(text));
    feed::FeedReader reader(in);
    while (std::optional<feed::FeedRecord> record = reader.Next()) {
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
            feed.datagrams.push_back(std::move(record->bytes));
            feed.arrivals.push_back(record->arrival ? std::optional(record->arrival->utcMicros)
                                                    : std::nullopt);
        } else if (reader.IsRecording()) {
            // A recording is the monitor's work: what a crash or the disk spoilt is passed over, the rest
            // still replays.
            feed.warnings.push_back(problem + "; skipped");
        } else {
            return FeedFileError{problem};
        }
    }
    return feed;
}

} // namespace

std::variant<DecodedFeed, FeedFileError> DecodeFeedText(std::string_view text)
{
    return Decode(std::string(text));
}

std::variant<DecodedFeed, FeedFileError> ReadFeedFile(const std::string& path)
{
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    const int file = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return FeedFileError{name + ": " + std::strerror(errno)};

    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(file, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const int readError = got < 0 ? errno : 0;
    if (!standardInput)
        ::close(file);
    if (readError != 0)
        return FeedFileError{name + ": " + std::strerror(readError)};

    auto decoded = Decode(std::move(text));
    if (auto* error = std::get_if<FeedFileError>(&decoded))
        error->message = name + ": " + error->message;
    else
        for (std::string& warning : std::get<DecodedFeed>(decoded).warnings)
            warning = name + ": " + warning;
    return decoded;
}

} // namespace sender
