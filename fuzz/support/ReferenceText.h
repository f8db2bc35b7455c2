#pragma once

// Slow, obviously correct models of the text rules, written byte by byte and independently of the
// library, for the fuzz targets to compare against.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Where one copy of the new text landed in a replacement's result: [begin, end).
struct Insertion {
    std::size_t begin;
    std::size_t end;
};

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

/// Index of the first occurrence of `pattern` in the whole of `text`, NUL included; kNotFound if none.
std::size_t NaiveFind(std::string_view text, std::string_view pattern);

/// Index of the first NUL, or the size when there is none.
std::size_t FirstNul(std::string_view text);

/// One left-to-right pass of non-overlapping replacement before the first NUL; records where each
/// copy of `newText` went when `insertions` is given.
std::string ModelReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText,
                            std::vector<Insertion>* insertions = nullptr);

/// Every maximal run of n line feeds before the first NUL becomes ceil(n / 2) line feeds.
std::string ModelReduceLineFeeds(std::string_view text);

/// The bulletin rules transcribed step by step with 1-based positions, on the models above.
std::string ModelRewriteBulletin(std::string_view datagram);

} // namespace fuzz
