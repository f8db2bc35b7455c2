#pragma once

// A quick first look at a text for many watch entries at once: the words and phrases are looked for in
// the feed's bytes, case folded, in one pass over the text, so that only entries that may match are
// given to their regular expressions. Regular expressions, and phrases with characters the feed's code
// page cannot hold, may always match.

#include "watch/WatchRule.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace watch {

class LiteralFilter {
public:
    explicit LiteralFilter(const std::vector<WatchRule>& rules = {});

    /// For each rule, in order: whether `bytes` (Windows-1252) may hold it.
    const std::vector<bool>& MayMatch(std::string_view bytes);

private:
    struct Literal {
        std::string folded;
        int rule = 0;
    };

    std::vector<bool> always_;
    std::vector<Literal> literals_;
    /// The literals of one byte, by that byte; the others by their first two bytes.
    std::array<std::vector<int>, 256> single_;
    bool hasSingle_ = false;
    /// For each pair of bytes, 1 + its index in byPair_, or 0 when no literal starts with it.
    std::vector<std::uint16_t> pairIndex_;
    std::vector<std::vector<int>> byPair_;
    std::string folded_;
    std::vector<bool> result_;
};

} // namespace watch
