#include "feed/FeedReader.h"

#include "feed/FeedEscapes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace feed {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Sixteen bytes a step in the processor's vector registers, in the compiler's own vector types.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
using SignedBytes = std::int8_t __attribute__((vector_size(16)));

// All ones where a byte is below 0x20 or above 0x7E: one more than a printable byte is 0x21-0x7F, the
// only bytes above 32 as signed bytes.
SignedBytes Unprintable(Bytes bytes)
{
    return std::bit_cast<SignedBytes>(Bytes(bytes + 1)) < 33;
}

// Whether any of the 64 bytes at `at` is unprintable.
bool OutsidePrintable(const char* at)
{
    Bytes blocks[4];
    std::memcpy(blocks, at, sizeof blocks);
    const SignedBytes outside =
        Unprintable(blocks[0]) | Unprintable(blocks[1]) | Unprintable(blocks[2]) | Unprintable(blocks[3]);
    std::uint64_t lanes[2];
    std::memcpy(lanes, &outside, sizeof lanes);
    return (lanes[0] | lanes[1]) != 0;
}

// The first byte of `line` that a recording's writer never puts in a line, or npos.
std::size_t FirstUnwritten(std::string_view line)
{
    std::size_t at = 0;
    while (line.size() - at >= 64 && !OutsidePrintable(line.data() + at))
        at += 64;
    // The last 64 bytes at once, over some already looked at.
    if (at > 0 && line.size() - at < 64 && !OutsidePrintable(line.data() + line.size() - 64))
        return std::string_view::npos;
    for (; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x20 || byte >= 0x7F)
            return at;
    }
    return std::string_view::npos;
}

// A line's text: a CR before its line end is no part of it.
std::string_view Text(std::string_view line, bool ended)
{
    if (ended && line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

bool Problem(FeedRecord& record, FeedRecord::Kind kind, std::string what)
{
    record.kind = kind;
    record.bytes = std::move(what);
    record.arrival.reset();
    return true;
}

} // namespace

FeedFormat FormatOfFirstLine(std::string_view line, bool ended)
{
    // A recording cut off within its first two bytes is known by its first one.
    return KindOfFeedLine(line) != FeedLineKind::Datagram || (!ended && line == "\\") ? FeedFormat::Recording
                                                                                      : FeedFormat::Plain;
}

bool FeedLineParser::KeepsArrival(std::string_view line)
{
    return line.size() <= kMaxLine && KindOfFeedLine(line) == FeedLineKind::Note;
}

std::optional<Arrival> FeedLineParser::ArrivalLeftBy(std::string_view line)
{
    const std::string_view text = Text(line, true);
    if (line.size() > kMaxLine || KindOfFeedLine(text) != FeedLineKind::Arrival)
        return std::nullopt;
    return ParseArrivalLine(text);
}

void FeedLineParser::After(std::string_view line)
{
    if (!KeepsArrival(line))
        arrival_ = ArrivalLeftBy(line);
}

bool FeedLineParser::Parse(std::string_view line, bool ended, FeedRecord& record)
{
    if (format_ == FeedFormat::Recording && !ended) {
        arrival_.reset();
        return Problem(record, FeedRecord::Kind::Torn,
                       ": the last line has no line end: cut off while being written");
    }
    if (line.size() > kMaxLine) {
        arrival_.reset();
        return Problem(record, FeedRecord::Kind::Damaged,
                       ": longer than any datagram's line (more than " + std::to_string(kMaxLine) +
                           " bytes)");
    }
    std::string_view text = Text(line, ended);
    switch (KindOfFeedLine(text)) {
    case FeedLineKind::Note:
        // The arrival before a note stays for the datagram after it.
        text.remove_prefix(2);
        if (text.starts_with(' '))
            text.remove_prefix(1);
        record.kind = FeedRecord::Kind::Note;
        record.bytes.assign(text);
        record.arrival.reset();
        return true;
    case FeedLineKind::Arrival:
        arrival_ = ParseArrivalLine(text);
        if (arrival_)
            return false;
        return Problem(record, FeedRecord::Kind::Damaged,
                       ": malformed arrival line (the form is \"\\@ 2026-12-15T16:00:01.123456Z "
                       "127.0.0.1:40000\")");
    case FeedLineKind::Datagram:
        break;
    }
    std::optional<Arrival> arrival = std::exchange(arrival_, std::nullopt);
    if (const std::size_t at =
            format_ == FeedFormat::Recording ? FirstUnwritten(text) : std::string_view::npos;
        at != std::string_view::npos) {
        return Problem(record, FeedRecord::Kind::Damaged,
                       ", column " + std::to_string(at + 1) + ": byte " +
                           std::to_string(static_cast<unsigned char>(text[at])) +
                           ", which no recording holds unescaped");
    }
    std::string error;
    if (!DecodeEscapesInto(text, record.bytes, &error))
        return Problem(record, FeedRecord::Kind::Damaged, ", " + error);
    record.kind = FeedRecord::Kind::Datagram;
    record.arrival = std::move(arrival);
    return true;
}

FeedReader::FeedReader(std::istream& in) : in_(&in), lineNumber_(1), offset_(0) {}

FeedReader::FeedReader(std::string_view bytes, FeedFormat format, LinePlace start)
    : unread_(bytes), lineNumber_(start.line), offset_(start.offset), parser_(format)
{
}

bool FeedReader::Fill()
{
    chunk_.resize(kChunk);
    in_->read(chunk_.data(), std::streamsize(chunk_.size()));
    chunk_.resize(std::size_t(in_->gcount()));
    unread_ = chunk_;
    if (in_->bad())
        failed_ = true;
    return !chunk_.empty();
}

bool FeedReader::ReadLine(std::string_view& line, bool& ended)
{
    line_.clear();
    bool any = false, crossing = false;
    while (!unread_.empty() || (in_ && !failed_ && Fill())) {
        any = true;
        const std::size_t newline = unread_.find('\n');
        const std::size_t length = std::min(newline, unread_.size());
        const std::size_t taken = newline == std::string_view::npos ? length : length + 1;
        offset_ += taken;
        if (newline != std::string_view::npos && !crossing) {
            line = unread_.substr(0, length);
            unread_.remove_prefix(taken);
            ended = true;
            return true;
        }
        // A line beyond any datagram's is kept only in part, so a file of one endless line takes no more.
        crossing = true;
        const std::size_t room = kMaxLine + 1 - std::min(kMaxLine + 1, line_.size());
        line_.append(unread_.substr(0, std::min(length, room)));
        unread_.remove_prefix(taken);
        if (newline != std::string_view::npos) {
            line = line_;
            ended = true;
            return true;
        }
    }
    line = line_;
    ended = false;
    return any;
}

bool FeedReader::Next(FeedRecord& record)
{
    std::string_view line;
    bool ended = false;
    for (;;) {
        const std::uint64_t offset = offset_;
        if (!ReadLine(line, ended))
            return false;
        const std::uint64_t number = lineNumber_++;
        if (!parser_)
            parser_.emplace(FormatOfFirstLine(line, ended));
        if (!parser_->Parse(line, ended, record))
            continue;
        record.line = number;
        record.offset = offset;
        if (record.kind == FeedRecord::Kind::Damaged || record.kind == FeedRecord::Kind::Torn)
            record.bytes.insert(0, "line " + std::to_string(number));
        return true;
    }
}

std::optional<FeedRecord> FeedReader::Next()
{
    FeedRecord record;
    if (!Next(record))
        return std::nullopt;
    return record;
}

} // namespace feed
