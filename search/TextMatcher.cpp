/*
 * Searches a byte string for a query, which is folded once on construction, while the text's bytes
 * are folded as they are compared. A match that fails the whole-word test is skipped and the
 * search goes on one byte later. Word bytes come from a table built on first use.
 */
#include "search/TextMatcher.h"

#include "core/LineSearch.h"

#include <algorithm>
#include <array>

namespace search {

namespace {

std::array<bool, 256> MakeWordBytes()
{
    std::array<bool, 256> word{};
    for (int byte = 0; byte < 256; ++byte) {
        // A letter has a case of its own, or is the lower case of another byte.
        const unsigned char lower = core::FoldCase(static_cast<unsigned char>(byte));
        // 'A' folds to 'a', so this one step marks both; a byte that folds to itself is marked
        // here only when another folds to it.
        if (lower != byte)
            word[std::size_t(byte)] = word[lower] = true;
    }
    for (int byte = '0'; byte <= '9'; ++byte)
        word[std::size_t(byte)] = true;
    // The underscore, and the letters without a case: f with hook, the ordinals, micro, sharp s.
    for (const int byte : {int('_'), 0x83, 0xAA, 0xB5, 0xBA, 0xDF})
        word[std::size_t(byte)] = true;
    return word;
}

} // namespace

bool IsWordByte(unsigned char byte)
{
    static const std::array<bool, 256> word = MakeWordBytes();
    return word[byte];
}

TextMatcher::TextMatcher(std::string_view query, bool matchCase, bool wholeWord)
    : needle_(query), matchCase_(matchCase), wholeWord_(wholeWord)
{
    if (!matchCase_) {
        for (char& c : needle_)
            c = static_cast<char>(core::FoldCase(static_cast<unsigned char>(c)));
    }
}

bool TextMatcher::IsWholeWord(std::string_view text, std::size_t at) const
{
    // Either edge of the text counts as a word boundary.
    const std::size_t end = at + needle_.size();
    return (at == 0 || !IsWordByte(static_cast<unsigned char>(text[at - 1]))) &&
           (end == text.size() || !IsWordByte(static_cast<unsigned char>(text[end])));
}

std::optional<TextMatch> TextMatcher::Find(std::string_view text, std::size_t from) const
{
    if (needle_.empty() || text.size() < needle_.size())
        return std::nullopt;
    const auto equal = [this](char a, char b) {
        return matchCase_ ? a == b
                          : core::FoldCase(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    };
    // One past the last start where the needle fits: 10 bytes of text and a needle of 3 allow
    // starts 0 to 7. A `from` beyond the text is clamped to its end and finds nothing.
    const auto last = text.end() - std::ptrdiff_t(needle_.size()) + 1;
    for (auto at = text.begin() + std::ptrdiff_t(std::min(from, text.size())); at < last; ++at) {
        at = std::search(at, text.end(), needle_.begin(), needle_.end(), equal);
        if (at == text.end())
            return std::nullopt;
        const std::size_t position = std::size_t(at - text.begin());
        // For the whole word "cat" in "concat cat", the match at 3 follows an 'n' and is refused;
        // the loop moves on to 4 and finds the one at 7.
        if (!wholeWord_ || IsWholeWord(text, position))
            return TextMatch{position, needle_.size()};
    }
    return std::nullopt;
}

} // namespace search
