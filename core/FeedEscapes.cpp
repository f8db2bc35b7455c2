#include "core/FeedEscapes.h"

#include "core/HexDigits.h"

namespace core {

namespace {

// Keeps raw bytes out of error messages: q stays q, while a tab is named "byte 9".
std::string Printable(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    return "byte " + std::to_string(byte);
}

} // namespace

std::optional<std::string> DecodeEscapes(std::string_view line, std::string& error)
{
    std::string bytes;
    bytes.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            bytes += line[i];
            continue;
        }
        const std::string column = "column " + std::to_string(i + 1);
        if (i + 1 == line.size()) {
            error = column + ": a backslash ends the line (write \\\\ for a backslash)";
            return std::nullopt;
        }
        const char kind = line[++i];
        switch (kind) {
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
            const int high = i + 1 < line.size() ? HexDigitValue(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? HexDigitValue(line[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = column + ": \\x needs two hex digits";
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            error = column + ": unknown escape \\" + Printable(kind) + " (known: \\r \\n \\t \\0 \\\\ \\xHH)";
            return std::nullopt;
        }
    }
    return bytes;
}

std::string EncodeEscapes(std::string_view bytes)
{
    std::string line;
    line.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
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
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                line += c;
            } else {
                line += "\\x";
                line += HexDigit(byte >> 4);
                line += HexDigit(byte);
            }
        }
    }
    return line;
}

} // namespace core
