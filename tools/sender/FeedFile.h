#pragma once

// Feed files: one datagram per line, written with the escapes of feed/FeedEscapes.h. The monitor's
// recordings are feed files too, with arrival and note lines between the datagrams
// (feed/FeedRecordLines.h).

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace feed {
class FeedReader;
}

namespace sender {

/// A feed file's datagrams one after another, as they are sent, read by feed::FeedReader. A line ends
/// at LF or CR LF (write \r for a carriage return at the end of a datagram); an empty line is an empty
/// datagram; a final LF does not start another one. Note lines are skipped; an arrival line belongs to
/// the next datagram line, and one that no datagram line follows (a recording cut short) is dropped. In a
/// recording, a torn last line and damaged lines are skipped with a warning each; in a plain feed file
/// the first damaged line is an error that ends the reading.
class FeedFileReader {
public:
    /// Reads `in`, which must outlive the reader.
    explicit FeedFileReader(std::istream& in);
    ~FeedFileReader();
    FeedFileReader(const FeedFileReader&) = delete;
    FeedFileReader& operator=(const FeedFileReader&) = delete;

    enum class Read {
        Datagram, ///< `datagram` and its `arrival`, when an arrival line came before it
        Warning,  ///< `text` says what of a recording was skipped: "line 9: ...; skipped"
        End,
        Failed, ///< `text` says what is wrong with a plain feed file; nothing after it is read
    };
    Read Next(std::string& datagram, std::optional<std::int64_t>& arrival, std::string& text);

    /// Whether the file reads as a recording; known once the first record is out.
    bool IsRecording() const;

private:
    std::unique_ptr<feed::FeedReader> reader_;
    bool failed_ = false;
};

struct FeedFileError {
    std::string message;
};

struct DecodedFeed {
    std::vector<std::string> datagrams;
    /// What was skipped, one text each: a recording's torn last line and its damaged lines
    /// ("line 9: the last line has no line end: ...; skipped").
    std::vector<std::string> warnings;
    /// One per datagram: when it arrived (microseconds since 1970 in UTC), if an arrival line came
    /// before it. All empty for a plain feed file.
    std::vector<std::optional<std::int64_t>> arrivals;
};

/// The datagrams of a feed file's text, all at once, as FeedFileReader reads them.
std::variant<DecodedFeed, FeedFileError> DecodeFeedText(std::string_view text);

} // namespace sender
