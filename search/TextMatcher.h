#pragma once

// Finds a query in one decoded text, as the operator reads it: bytes compared one for one, or with
// Windows-1252 letters folded to lower case; optionally only where the match stands as whole words
// (feed/WholeWords.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace search {

struct TextMatch {
    std::size_t at = 0;
    std::size_t length = 0;

    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

class TextMatcher {
public:
    TextMatcher(std::string_view query, bool matchCase, bool wholeWord);

    /// The first match that starts at or after `from`.
    std::optional<TextMatch> Find(std::string_view text, std::size_t from = 0) const;
    /// The query as compared: folded unless case matters.
    const std::string& Needle() const { return needle_; }
    bool MatchCase() const { return matchCase_; }

private:
    std::string needle_;
    bool matchCase_;
    bool wholeWord_;
};

} // namespace search
