#pragma once

// Finds printable ASCII text in a recording's raw bytes at memory speed, ignoring the case of ASCII
// letters when asked. A recording writes printable ASCII as itself and escapes everything else, so a
// query's printable run shows in the raw file exactly as the operator read it.

#include <cstddef>
#include <string>
#include <string_view>

namespace search {

class LiteralFinder {
public:
    /// `needle`: printable ASCII, not empty.
    LiteralFinder(std::string_view needle, bool matchCase);

    /// Where the needle next starts in [from, end), or `end`.
    const char* Find(const char* from, const char* end) const;
    std::size_t Size() const { return needle_.size(); }

private:
    bool MatchesAt(const char* at) const;
    const char* FindWide(const char* at, const char* last, const char** found) const;
    const char* FindNarrow(const char* at, const char* last, const char** found) const;

    // Lower case when case is ignored; mask_ holds 0x20 for each letter then, which folds a letter's
    // two cases to one and leaves every other byte alone.
    std::string needle_;
    std::string mask_;
    // The two needle bytes tested first, a rare one and the last one.
    std::size_t first_ = 0;
    std::size_t second_ = 0;
};

/// The longest run of `query` that a recording holds as it stands (printable ASCII but the backslash);
/// empty when there is none.
std::string LiteralPiece(std::string_view query);

} // namespace search
