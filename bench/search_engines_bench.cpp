// What finds a word in a recording's raw bytes fastest, case ignored: the search's own finder against
// the standard library's searchers and glibc's memmem, over the first recording of the folder given
// (bench_search writes one), read into memory. Run on its own, not part of the table.
//   bench_search_engines [FILE] [WORD]

#include "feed/CaseFold.h"
#include "search/LiteralFinder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Best of five, in milliseconds.
template <typename Run> double Best(Run run)
{
    // Larger than any real time, so the first round replaces it. The minimum is kept because other
    // load on the machine can only lengthen a round.
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

char Fold(char c)
{
    return static_cast<char>(feed::FoldCase(static_cast<unsigned char>(c)));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/dravik-search-bench/2026-12-11T14-40-00.000000Z.feed";
    const std::string word = argc > 2 ? argv[2] : "kvarnholmen";
    std::ifstream file(path, std::ios::binary);
    // The whole file is read before any timing, so the figures leave the disk out. A file that
    // cannot be opened also ends up as empty data.
    const std::string data{std::istreambuf_iterator<char>(file), {}};
    if (data.empty()) {
        std::fprintf(stderr, "bench_search_engines: nothing to read in %s\n", path.c_str());
        return 1;
    }
    const double mib = double(data.size()) / (1 << 20);
    // Shared by all the searches. Each one sets it to 0 at its start, since Best runs it five
    // times; report then prints the last round's count.
    std::size_t found = 0;
    const auto report = [&](const char* name, double ms) {
        // 512 MiB in 250 ms prints as 2048 MiB/s.
        std::printf("%-44s %8.1f ms %8.0f MiB/s  %zu found\n", name, ms, mib / ms * 1000, found);
    };
    std::printf("%s: %.0f MiB, '%s', case ignored\n", path.c_str(), mib, word.c_str());

    const search::LiteralFinder finder(word, false);
    report("search::LiteralFinder", Best([&] {
               found = 0;
               const char* end = data.data() + data.size();
               // Find returns end when there is no further match. Going on one byte after a hit
               // counts overlapping matches, "aa" twice in "aaa"; the other searches step the same
               // way, so their counts can be compared.
               for (const char* at = finder.Find(data.data(), end); at != end; at = finder.Find(at + 1, end))
                   ++found;
           }));
    // The hash must fold just as the comparison does: characters that compare equal have to hash
    // equal, or the searcher would skip over matches.
    const std::boyer_moore_horspool_searcher horspool(
        word.begin(), word.end(), [](char c) { return std::hash<char>()(Fold(c)); },
        [](char a, char b) { return Fold(a) == Fold(b); });
    report("std::boyer_moore_horspool_searcher, folding", Best([&] {
               found = 0;
               for (auto at = data.begin();;) {
                   const auto hit = horspool(at, data.end());
                   if (hit.first == data.end())
                       break;
                   ++found;
                   at = hit.first + 1;
               }
           }));
    report("std::search, folding", Best([&] {
               found = 0;
               // The loop's own ++at moves past the start of the match just counted.
               for (auto at = data.begin();; ++at) {
                   at = std::search(at, data.end(), word.begin(), word.end(),
                                    [](char a, char b) { return Fold(a) == Fold(b); });
                   if (at == data.end())
                       break;
                   ++found;
               }
           }));
    // Allocated once outside the timing, so the figure covers folding and searching but not the
    // allocation.
    std::string folded(data.size(), '\0');
    std::string foldedWord = word;
    std::transform(word.begin(), word.end(), foldedWord.begin(), Fold);
    report("a folded copy, then glibc memmem", Best([&] {
               found = 0;
               // Folding is done again in every round, as it is part of what this way of searching
               // costs.
               std::transform(data.begin(), data.end(), folded.begin(), Fold);
               const char* at = folded.data();
               const char* const end = at + folded.size();
               while (const void* hit =
                          memmem(at, std::size_t(end - at), foldedWord.data(), foldedWord.size())) {
                   ++found;
                   at = static_cast<const char*>(hit) + 1;
               }
           }));
    return 0;
}
