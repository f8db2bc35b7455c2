#include "FeedFile.h"

#include "Escapes.h"
#include "Limits.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace dravikfeed {

std::variant<std::vector<std::string>, FeedFileError> DecodeFeedText(std::string_view text)
{
    std::vector<std::string> datagrams;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);

        std::string error;
        std::optional<std::string> datagram = DecodeEscapes(line, error);
        if (!datagram)
            return FeedFileError{"line " + std::to_string(lineNumber) + ", " + error};
        if (datagram->size() > kMaxDatagramSize)
            return FeedFileError{
                "line " + std::to_string(lineNumber) + ": " + std::to_string(datagram->size()) +
                " bytes, more than one UDP datagram can carry (" + std::to_string(kMaxDatagramSize) + ")"};
        datagrams.push_back(std::move(*datagram));
    }
    return datagrams;
}

std::variant<std::vector<std::string>, FeedFileError> ReadFeedFile(const std::string& path)
{
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad())
            return FeedFileError{"standard input: read failed"};
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return FeedFileError{path + ": " + std::strerror(errno)};
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
            return FeedFileError{path + ": read failed"};
    }
    auto decoded = DecodeFeedText(text);
    if (auto* error = std::get_if<FeedFileError>(&decoded))
        error->message = (path == "-" ? std::string("standard input") : path) + ": " + error->message;
    return decoded;
}

} // namespace dravikfeed
