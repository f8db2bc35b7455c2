#include "feed/FeedReader.h"

#include "feed/FeedEscapes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace feed {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The first byte of `line` that a recording's writer never puts in a line, or npos.
std::size_t FirstUnwritten(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte >= 0x7F)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

FeedReader::FeedReader(std::istream& in) : in_(in) {}

bool FeedReader::Fill()
{
    chunk_.resize(kChunk);
    in_.read(chunk_.data(), std::streamsize(chunk_.size()));
    chunk_.resize(std::size_t(in_.gcount()));
    at_ = 0;
    if (in_.bad())
        failed_ = true;
    return !chunk_.empty();
}

bool FeedReader::ReadLine(Line& line)
{
    line.text.clear();
    line.ended = line.tooLong = false;
    bool any = false;
    for (;;) {
        if (at_ == chunk_.size() && (failed_ || !Fill()))
            return any;
        any = true;
        const char* start = chunk_.data() + at_;
        const std::size_t left = chunk_.size() - at_;
        const auto* end = static_cast<const char*>(std::memchr(start, '\n', left));
        const std::size_t length = end ? std::size_t(end - start) : left;
        // A line beyond any datagram's is kept only in part, so a file of one endless line takes no more.
        const std::size_t room = kMaxLine + 1 - std::min(kMaxLine + 1, line.text.size());
        line.text.append(start, std::min(length, room));
        line.tooLong = line.text.size() > kMaxLine;
        at_ += end ? length + 1 : length;
        if (end) {
            line.ended = true;
            return true;
        }
    }
}

FeedRecord FeedReader::Problem(FeedRecord::Kind kind, std::string what) const
{
    FeedRecord record;
    record.kind = kind;
    record.line = lineNumber_;
    record.bytes = "line " + std::to_string(lineNumber_) + what;
    return record;
}

std::optional<FeedRecord> FeedReader::Next()
{
    Line line;
    while (ReadLine(line)) {
        ++lineNumber_;
        std::string_view text = line.text;
        // A recording cut off within its first two bytes is known by its first one.
        if (lineNumber_ == 1)
            recording_ = KindOfFeedLine(text) != FeedLineKind::Datagram || (!line.ended && text == "\\");
        if (line.ended && text.ends_with('\r'))
            text.remove_suffix(1);

        if (recording_ && !line.ended) {
            arrival_.reset();
            return Problem(FeedRecord::Kind::Torn,
                           ": the last line has no line end: cut off while being written");
        }
        if (line.tooLong) {
            arrival_.reset();
            return Problem(FeedRecord::Kind::Damaged, ": longer than any datagram's line (more than " +
                                                          std::to_string(kMaxLine) + " bytes)");
        }
        switch (KindOfFeedLine(text)) {
        case FeedLineKind::Note: {
            FeedRecord note;
            note.kind = FeedRecord::Kind::Note;
            note.line = lineNumber_;
            text.remove_prefix(2);
            if (text.starts_with(' '))
                text.remove_prefix(1);
            note.bytes = text;
            return note;
        }
        case FeedLineKind::Arrival:
            arrival_ = ParseArrivalLine(text);
            if (arrival_)
                continue;
            return Problem(FeedRecord::Kind::Damaged,
                           ": malformed arrival line (the form is \"\\@ 2026-12-15T16:00:01.123456Z "
                           "127.0.0.1:40000\")");
        case FeedLineKind::Datagram:
            break;
        }
        if (const std::size_t at = recording_ ? FirstUnwritten(text) : std::string_view::npos;
            at != std::string_view::npos) {
            arrival_.reset();
            return Problem(FeedRecord::Kind::Damaged,
                           ", column " + std::to_string(at + 1) + ": byte " +
                               std::to_string(static_cast<unsigned char>(text[at])) +
                               ", which no recording holds unescaped");
        }
        std::string error;
        std::optional<std::string> bytes = DecodeEscapes(text, error);
        if (!bytes) {
            arrival_.reset();
            return Problem(FeedRecord::Kind::Damaged, ", " + error);
        }
        FeedRecord datagram;
        datagram.kind = FeedRecord::Kind::Datagram;
        datagram.line = lineNumber_;
        datagram.bytes = std::move(*bytes);
        datagram.arrival = std::exchange(arrival_, std::nullopt);
        return datagram;
    }
    return std::nullopt;
}

} // namespace feed
