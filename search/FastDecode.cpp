/*
 * Turns one line of escaped text into the bytes it stands for. DecodeLine appends the plain
 * stretch before each backslash in one go, then decodes that escape with its switch, using
 * HexDigitValue for the hex form.
 */
#include "search/FastDecode.h"

#include <cstring>

namespace search {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool DecodeLine(std::string_view line, std::string& bytes)
{
    // On false, `bytes` keeps what came before the bad escape, so its content counts only when the
    // result is true.
    bytes.clear();
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at < end) {
        const auto* escape = static_cast<const char*>(std::memchr(at, '\\', std::size_t(end - at)));
        if (!escape) {
            bytes.append(at, end);
            return true;
        }
        bytes.append(at, escape);
        if (escape + 1 == end)
            return false;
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
            // A digit past the end counts as -1, so a cut \x4 fails, while \x41 gives 4 * 16 + 1 =
            // 65.
            const int high = escape + 2 < end ? HexDigitValue(escape[2]) : -1;
            const int low = escape + 3 < end ? HexDigitValue(escape[3]) : -1;
            if (high < 0 || low < 0)
                return false;
            bytes += static_cast<char>(high * 16 + low);
            at = escape + 4;
            continue;
        }
        default:
            return false;
        }
        at = escape + 2;
    }
    return true;
}

} // namespace search
