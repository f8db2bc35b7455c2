// The search of the recordings against grep over the same files: 1 GiB of recordings (written once
// into the folder given, then reused), read from the page cache.
//   bench_search [--folder DIR] [--repeats N] [--rare WORD] [--common WORD]
// Prints "FIGURE key value" lines: the whole search for a rare word (case ignored) for each set of
// kinds, grep -c -F -i of the word over the same files, their ratio, and the first match of a common
// word.

#include "bench/SearchCorpus.h"
#include "search/Search.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
    std::fflush(stdout);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Outcome {
    double seconds = 0;
    double firstSeconds = -1;
    std::size_t hits = 0;
};

Outcome RunSearch(const std::string& folder, search::Query query)
{
    std::mutex mutex;
    std::condition_variable changed;
    Outcome outcome;
    const Clock::time_point start = Clock::now();
    bool any = false;
    search::Search run(folder, std::move(query), {}, [&] {
        const std::lock_guard lock(mutex);
        if (!any)
            outcome.firstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        any = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    for (;;) {
        outcome.hits += run.TakeHits().size();
        if (run.Finished())
            break;
        changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    outcome.hits += run.TakeHits().size();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!any)
        outcome.firstSeconds = -1;
    return outcome;
}

double RunGrep(const std::string& folder, const std::string& word)
{
    // C locale: grep's fastest, a byte per character like the feed.
    const std::string command =
        "LC_ALL=C grep -c -F -i -r --include='*.feed' -- '" + word + "' '" + folder + "' > /dev/null";
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    (void)status;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = "/tmp/dravik-search-bench";
    std::string rare = "kvarnholmen", common = "harbour";
    int repeats = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--folder")
            folder = argv[i + 1];
        else if (option == "--repeats")
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--rare")
            rare = argv[i + 1];
        else if (option == "--common")
            common = argv[i + 1];
    }
    const std::uint64_t written = bench::WriteSearchCorpus(folder, {});
    std::fprintf(stderr, "recordings in %s (%s)\n", folder.c_str(), written ? "written" : "reused");
    // Into the page cache, as the comparison assumes.
    RunGrep(folder, rare);

    struct KindSet {
        const char* key;
        unsigned kinds;
    };
    const KindSet sets[] = {
        {"raw", unsigned(search::Kind::Raw)},
        {"log", unsigned(search::Kind::Log)},
        {"bulletin", unsigned(search::Kind::Bulletin)},
        {"default", unsigned(search::Kind::Log) | unsigned(search::Kind::Bulletin)},
        {"all", search::kAllKinds},
    };
    std::vector<double> grep;
    std::vector<std::vector<double>> times(std::size(sets));
    std::vector<std::size_t> hits(std::size(sets));
    std::vector<double> first;
    for (int round = 0; round < repeats; ++round) {
        grep.push_back(RunGrep(folder, rare));
        for (std::size_t s = 0; s < std::size(sets); ++s) {
            search::Query query;
            query.text = rare;
            query.kinds = sets[s].kinds;
            const Outcome outcome = RunSearch(folder, query);
            times[s].push_back(outcome.seconds);
            hits[s] = outcome.hits;
        }
        search::Query query;
        query.text = common;
        query.kinds = search::kAllKinds;
        first.push_back(RunSearch(folder, query).firstSeconds);
    }
    const double grepSeconds = Median(grep);
    Figure("search.grep_ms", grepSeconds * 1000);
    for (std::size_t s = 0; s < std::size(sets); ++s) {
        const std::string key = std::string("search.rare.") + sets[s].key;
        Figure(key + "_ms", Median(times[s]) * 1000);
        Figure(key + "_hits", double(hits[s]));
        Figure(key + "_vs_grep", Median(times[s]) / grepSeconds);
    }
    Figure("search.first_match_ms", Median(first) * 1000);
    return 0;
}
