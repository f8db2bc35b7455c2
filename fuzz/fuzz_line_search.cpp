// Finding in a log that changes: after any run of appends, insertions at the top, trims from the bottom
// and edits, the matches kept current step by step are exactly those a search of the whole text finds.

#include "fuzz/support/FuzzCheck.h"
#include "logmodel/LineSearch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The bytes that make up the texts: few, so patterns match often.
char Letter(std::uint8_t byte)
{
    static constexpr char kLetters[] = {'a', 'A', 'b', '\n', '\r', ' ', '\xE9', '\xC9'};
    return kLetters[byte % sizeof kLetters];
}

std::string Take(std::string_view& input, std::size_t most)
{
    std::string text;
    while (!input.empty() && text.size() < most) {
        const auto byte = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        if (byte == 0xFF)
            break;
        text += Letter(byte);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    std::string_view input = whole;
    if (input.size() < 2)
        return 0;
    const bool matchCase = input.front() & 1;
    input.remove_prefix(1);
    const std::string pattern = Take(input, 3);
    std::string cleaned;
    for (const char c : pattern) {
        if (c != '\n' && c != '\r')
            cleaned += c;
    }
    if (cleaned.empty())
        return 0;

    logmodel::LogLines lines;
    logmodel::LineSearch kept;
    kept.SetPattern(cleaned, matchCase);
    kept.Update(lines);
    std::int64_t time = 0;
    while (!input.empty()) {
        const auto operation = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        const std::string text = Take(input, 40);
        switch (operation % 4) {
        case 0:
            lines.Append(text, ++time);
            break;
        case 1:
            lines.InsertAtTop(text + "\r\n", ++time);
            break;
        case 2:
            lines.TrimEntriesFromBottom(int(operation) % 7 + 1);
            break;
        default:
            lines.Replace({int(operation) % 3, 0}, {int(operation) % 5, 2}, text);
            break;
        }
        if (operation & 0x10)
            continue; // several changes between two frames
        kept.Update(lines);
        logmodel::LineSearch fresh;
        fresh.SetPattern(cleaned, matchCase);
        fresh.Update(lines);
        fuzz::Require(kept.Matches() == fresh.Matches(), "the kept matches are those of a whole search",
                      whole);
    }
    return 0;
}
