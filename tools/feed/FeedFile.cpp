#include "tools/feed/FeedFile.h"

#include "core/FeedEscapes.h"
#include "core/FeedRecordLines.h"
#include "tools/feed/Limits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace feed {

std::variant<DecodedFeed, FeedFileError> DecodeFeedText(std::string_view text)
{
    DecodedFeed feed;
    std::optional<std::int64_t> arrival;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);

        switch (core::KindOfFeedLine(line)) {
        case core::FeedLineKind::Note:
            continue;
        case core::FeedLineKind::Arrival:
            if (const std::optional<core::Arrival> parsed = core::ParseArrivalLine(line)) {
                arrival = parsed->utcMicros;
                continue;
            }
            return FeedFileError{"line " + std::to_string(lineNumber) +
                                 ": malformed arrival line (the form is \"\\@ 2026-12-15T16:00:01.123456Z "
                                 "127.0.0.1:40000\")"};
        case core::FeedLineKind::Datagram:
            break;
        }

        std::string error;
        std::optional<std::string> datagram = core::DecodeEscapes(line, error);
        if (!datagram)
            return FeedFileError{"line " + std::to_string(lineNumber) + ", " + error};
        if (datagram->size() > kMaxDatagramSize)
            return FeedFileError{
                "line " + std::to_string(lineNumber) + ": " + std::to_string(datagram->size()) +
                " bytes, more than one UDP datagram can carry (" + std::to_string(kMaxDatagramSize) + ")"};
        feed.datagrams.push_back(std::move(*datagram));
        feed.arrivals.push_back(std::exchange(arrival, std::nullopt));
    }
    return feed;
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

    auto decoded = DecodeFeedText(text);
    if (auto* error = std::get_if<FeedFileError>(&decoded))
        error->message = name + ": " + error->message;
    return decoded;
}

} // namespace feed
