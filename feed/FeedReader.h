#pragma once

// Reads a feed file or a recording one record at a time: each datagram with the arrival line before it
// (notes between them aside), the notes, and the lines that cannot be used, reported with where they are
// instead of ending the read. One set of rules for every reader of these files: FeedReader reads a stream
// (the feed sender, the benchmarks) or bytes in memory (a search hit's neighbours), and FeedLineParser,
// which it reads with, takes lines one at a time for a reader that jumps to the lines it wants (the
// search's scan).
//
// A file whose first line is a note or an arrival line (or, cut off, the start of one) is a recording;
// the monitor begins every recording with a note. Its writer puts down whole lines of printable ASCII only,
// so in a recording:
// - a last line without its line end was cut off while being written (the program was killed, the
//   system went down): it comes as Torn, never as a datagram;
// - a line that is no note, no well-formed arrival line and no datagram line the writer could have
//   written comes as Damaged, and the records after it come as usual.
// In a plain feed file, which people write, the last line needs no line end and raw bytes are
// datagram bytes; a line with a broken escape comes as Damaged.
//
//   std::ifstream file(path, std::ios::binary);
//   feed::FeedReader reader(file);
//   while (const std::optional<feed::FeedRecord> record = reader.Next()) { ... }

#include "feed/FeedRecordLines.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace feed {

/// The rules a file's lines are read by.
enum class FeedFormat {
    Plain,     ///< a feed file, as people write one
    Recording, ///< written by the monitor
};

/// The format a file's first line tells: `line` is its bytes before the LF, `ended` false when it had
/// none.
FeedFormat FormatOfFirstLine(std::string_view line, bool ended);

struct FeedRecord {
    enum class Kind {
        Datagram, ///< `bytes` is the datagram; `arrival` is the arrival line before it, if one was
        Note,     ///< `bytes` is the note's text, without its "\# "
        Damaged,  ///< `bytes` says where and what: "line 7, column 3: unknown escape \q ..."; skip it
        Torn,     ///< a recording's last line, cut off while being written; `bytes` says so; skip it
    };
    Kind kind = Kind::Datagram;
    /// The record's line, counting from 1.
    std::uint64_t line = 0;
    /// Where the record's line starts in its file.
    std::uint64_t offset = 0;
    std::string bytes;
    std::optional<Arrival> arrival;
};

/// The reader's rules for one line after another.
class FeedLineParser {
public:
    explicit FeedLineParser(FeedFormat format) : format_(format) {}

    /// Parses the next line: its bytes before the LF (a CR before the LF is no datagram byte); `ended`
    /// false for a last line that has none. Sets `record`'s kind, bytes (their room reused) and arrival,
    /// and returns true; returns false for a well-formed arrival line, which goes with the datagram line
    /// after it. A damaged or torn line's bytes say what is wrong, to follow where it is: "line 7" then
    /// ", column 3: unknown escape \q ...".
    bool Parse(std::string_view line, bool ended, FeedRecord& record);
    /// Goes on after `line`, a whole line read only for what it leaves the lines after it: its arrival,
    /// when it is an arrival line. A reader that jumps to the lines it wants gives each the nearest line
    /// before it for which KeepsArrival() is false, or an empty one when there is none.
    void After(std::string_view line);
    /// Whether `line`, a whole line, leaves the arrival before it to the datagram line after it: notes do.
    static bool KeepsArrival(std::string_view line);
    /// What `line`, a whole line that is no note, leaves the datagram line after it: its arrival, when it
    /// is a well-formed arrival line. For a reader that needs a datagram's arrival only now and then.
    static std::optional<Arrival> ArrivalLeftBy(std::string_view line);

    FeedFormat Format() const { return format_; }

    /// A line longer than this is damaged: more than the longest datagram's line (every byte escaped).
    static constexpr std::size_t kMaxLine = 4 * 65536 + 64;

private:
    FeedFormat format_;
    /// What the lines before leave the next datagram line.
    std::optional<Arrival> arrival_;
};

/// Where a line starts in its file.
struct LinePlace {
    std::uint64_t line = 1;
    std::uint64_t offset = 0;
};

class FeedReader {
public:
    /// Reads `in` from where it stands; `in` must outlive the reader. Its first line tells its format.
    explicit FeedReader(std::istream& in);
    /// Reads `bytes`, lines of a file of `format` from the start of a line at `start`, perhaps ending in
    /// part of one; `bytes` must outlive the reader. Nothing before them is known: a datagram line with
    /// only notes before it in `bytes` takes no arrival.
    FeedReader(std::string_view bytes, FeedFormat format, LinePlace start = {});

    /// The next record, or nothing at the end of the input (or at a read error: see Failed()).
    std::optional<FeedRecord> Next();
    /// The same into `record`, its room reused; false at the end.
    bool Next(FeedRecord& record);

    /// Whether the input reads as a recording; known once the first record is out.
    bool IsRecording() const { return parser_ && parser_->Format() == FeedFormat::Recording; }
    /// Whether reading ended at an error of the stream rather than at its end.
    bool Failed() const { return failed_; }

    static constexpr std::size_t kMaxLine = FeedLineParser::kMaxLine;

private:
    /// The next line, without its LF; false at the end.
    bool ReadLine(std::string_view& line, bool& ended);
    bool Fill();

    std::istream* in_ = nullptr;
    // What is read and not yet taken: the stream's last chunk, or the bytes given.
    std::string chunk_;
    std::string_view unread_;
    // A line from the stream that crosses chunks, up to one byte more than kMaxLine.
    std::string line_;
    std::uint64_t lineNumber_;
    std::uint64_t offset_;
    bool failed_ = false;
    std::optional<FeedLineParser> parser_;
};

} // namespace feed
