#include "search/TextMatcher.h"

#include "feed/CaseFold.h"
#include "feed/WholeWords.h"

#include <algorithm>

namespace search {

TextMatcher::TextMatcher(std::string_view query, bool matchCase, bool wholeWord)
    : needle_(query), matchCase_(matchCase), wholeWord_(wholeWord)
{
    if (!matchCase_) {
        for (char& c : needle_)
            c = static_cast<char>(feed::FoldCase(static_cast<unsigned char>(c)));
    }
}

std::optional<TextMatch> TextMatcher::Find(std::string_view text, std::size_t from) const
{
    if (needle_.empty() || text.size() < needle_.size())
        return std::nullopt;
    const auto equal = [this](char a, char b) {
        return matchCase_ ? a == b
                          : feed::FoldCase(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    };
    const auto last = text.end() - std::ptrdiff_t(needle_.size()) + 1;
    for (auto at = text.begin() + std::ptrdiff_t(std::min(from, text.size())); at < last; ++at) {
        at = std::search(at, text.end(), needle_.begin(), needle_.end(), equal);
        if (at == text.end())
            return std::nullopt;
        const std::size_t position = std::size_t(at - text.begin());
        if (!wholeWord_ || feed::IsWholeWord(text, position, needle_.size()))
            return TextMatch{position, needle_.size()};
    }
    return std::nullopt;
}

} // namespace search
