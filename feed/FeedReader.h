#pragma once

// Reads a feed file or a recording one record at a time, as the feed sender and the benchmarks read them:
// each datagram with the arrival line before it, the notes, and the lines that cannot be used, reported
// with where they are instead of ending the read. The search reads recordings its own way, faster
// (search/), by the same line kinds (feed/FeedRecordLines.h).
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

namespace feed {

struct FeedRecord {
    enum class Kind {
        Datagram, ///< `bytes` is the datagram; `arrival` is the arrival line that came before it, if one did
        Note,     ///< `bytes` is the note's text, without its "\# "
        Damaged,  ///< `bytes` says where and what: "line 7, column 3: unknown escape \q ..."; skip it
        Torn,     ///< a recording's last line, cut off while being written; `bytes` says so; skip it
    };
    Kind kind = Kind::Datagram;
    /// The record's line, counting from 1.
    std::uint64_t line = 0;
    std::string bytes;
    std::optional<Arrival> arrival;
};

class FeedReader {
public:
    /// Reads `in` from where it stands; `in` must outlive the reader.
    explicit FeedReader(std::istream& in);

    /// The next record, or nothing at the end of the input (or at a read error: see Failed()).
    std::optional<FeedRecord> Next();

    /// Whether the input reads as a recording; known once the first record is out.
    bool IsRecording() const { return recording_; }
    /// Whether reading ended at an error of the stream rather than at its end.
    bool Failed() const { return failed_; }

    /// A line longer than this is damaged: more than the longest datagram's line (every byte escaped).
    static constexpr std::size_t kMaxLine = 4 * 65536 + 64;

private:
    struct Line {
        std::string text;
        bool ended = false;   ///< had its line end
        bool tooLong = false; ///< more than kMaxLine; `text` holds its start only
    };
    bool ReadLine(Line& line);
    bool Fill();
    FeedRecord Problem(FeedRecord::Kind kind, std::string what) const;

    std::istream& in_;
    std::string chunk_;
    std::size_t at_ = 0;
    std::uint64_t lineNumber_ = 0;
    bool recording_ = false;
    bool failed_ = false;
    std::optional<Arrival> arrival_;
};

} // namespace feed
