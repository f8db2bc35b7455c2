#pragma once

// Tells, without rewriting it, whether a datagram's bulletin could hold a query: most bulletins cannot,
// and rewriting every one would cost more than reading the whole recording.
//
// The rewrite keeps the bulletin's own bytes in order; it deletes some, and puts its own texts (labels,
// " +++ ", " UTC --- "...) in place of codes. So a query word the rewrite cannot have written is made of
// the datagram's own bytes, and two of them that end up side by side had nothing between them that
// survives: only bytes the rewrite can delete outright (codes that vanish, spaces that pair off) or a
// removed "/F04 ... /T" segment. The filter looks for each such word that way; it may let through a
// bulletin that does not hold the query, never the other way round.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace search {

class BulletinFilter {
public:
    BulletinFilter(std::string_view query, bool matchCase);

    /// False only when the bulletin of `datagram` (decoded bytes) cannot hold the query.
    bool CouldHold(std::string_view datagram) const;
    /// True when every bulletin could hold the query, so the filter tells nothing.
    bool PassesAll() const { return words_.empty(); }

private:
    struct Word {
        std::string bytes;
        // Bit j of positions[c]: byte j of the word is c (in either case unless case matters).
        std::vector<std::uint64_t> positions;
        // The bytes that begin it: its first byte in each case.
        std::string starts;
    };
    bool Holds(const Word& word, std::string_view bulletin) const;

    std::vector<Word> words_;
};

} // namespace search
