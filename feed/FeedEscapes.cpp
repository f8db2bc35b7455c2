#include "feed/FeedEscapes.h"

#include "feed/HexDigits.h"

#include <cstdint>
#include <cstring>

namespace feed {

namespace {

bool StandsForItself(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '\\';
}

// Whether any of the eight bytes in `word` is no printable ASCII, or is a backslash: the bit tricks of
// "Bit Twiddling Hacks" (hasless, hasmore, haszero), eight bytes a step.
bool HoldsAnEscape(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    const std::uint64_t beyond = ((word + ones * (0x7F - 0x7E)) | word) & highs;
    const std::uint64_t backslashes = word ^ (ones * '\\');
    const std::uint64_t backslash = (backslashes - ones) & ~backslashes & highs;
    return (control | beyond | backslash) != 0;
}

// Where the run of bytes that stand for themselves, starting at `at`, ends.
const char* PlainRunEnd(const char* at, const char* end)
{
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if (HoldsAnEscape(word))
            break;
        at += 8;
    }
    while (at != end && StandsForItself(*at))
        ++at;
    return at;
}

std::string Printable(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    return "byte " + std::to_string(byte);
}

} // namespace

bool DecodeEscapesInto(std::string_view line, std::string& bytes, std::string* error)
{
    bytes.clear();
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* at = begin;
    // Most lines hold no escape, or few: the bytes between escapes are copied a stretch at a time.
    while (at < end) {
        const auto* escape = static_cast<const char*>(std::memchr(at, '\\', std::size_t(end - at)));
        if (!escape) {
            bytes.append(at, end);
            return true;
        }
        bytes.append(at, escape);
        const auto fail = [&](const char* why) {
            if (error)
                *error = "column " + std::to_string(escape - begin + 1) + ": " + why;
            return false;
        };
        if (escape + 1 == end)
            return fail("a backslash ends the line (write \\\\ for a backslash)");
        switch (escape[1]) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case '0':
            bytes += '\0';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            const int high = escape + 2 < end ? HexDigitValue(escape[2]) : -1;
            const int low = escape + 3 < end ? HexDigitValue(escape[3]) : -1;
            if (high < 0 || low < 0)
                return fail("\\x needs two hex digits");
            bytes += static_cast<char>(high * 16 + low);
            at = escape + 4;
            continue;
        }
        default:
            if (error)
                *error = "column " + std::to_string(escape - begin + 1) + ": unknown escape \\" +
                         Printable(escape[1]) + " (known: \\r \\n \\t \\0 \\\\ \\xHH)";
            return false;
        }
        at = escape + 2;
    }
    return true;
}

std::optional<std::string> DecodeEscapes(std::string_view line, std::string& error)
{
    std::string bytes;
    bytes.reserve(line.size());
    if (!DecodeEscapesInto(line, bytes, &error))
        return std::nullopt;
    return bytes;
}

std::string EncodeEscapes(std::string_view bytes)
{
    std::string line;
    line.reserve(bytes.size());
    AppendEscapes(line, bytes);
    return line;
}

void AppendEscapes(std::string& line, std::string_view bytes)
{
    const char* const end = bytes.data() + bytes.size();
    const char* at = bytes.data();
    while (at != end) {
        // Most datagrams are text: find the run that stands for itself and copy it at once.
        const char* run = PlainRunEnd(at, end);
        line.append(at, run);
        if (run == end)
            break;
        switch (*run) {
        case '\r':
            line += "\\r";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\0':
            line += "\\0";
            break;
        case '\\':
            line += "\\\\";
            break;
        default: {
            const auto byte = static_cast<unsigned char>(*run);
            const char escape[4] = {'\\', 'x', HexDigit(byte >> 4), HexDigit(byte)};
            line.append(escape, 4);
        }
        }
        at = run + 1;
    }
}

} // namespace feed
