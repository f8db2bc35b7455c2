#pragma once

// One search of every recording in a folder, run on a thread of its own so whoever asked goes on:
// hits wait in a queue to be taken, up to a cap on how many one search keeps; the bytes read so far
// tell the progress. Destroying a search stops it at once.

#include "search/Hit.h"
#include "search/Query.h"
#include "search/RecordingFiles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace search {

struct SearchLimits {
    /// The search stops once it has found this many.
    std::size_t maxHits = 100'000;
    /// Bytes of each matching text kept on each side of its match.
    std::size_t excerpt = 80;
    /// Run at a lower priority than the caller's threads, so a window searching stays responsive.
    bool background = false;
};

class Search {
public:
    /// Called on the search's thread when hits start to wait (again) and when the search ends.
    using Notify = std::function<void()>;

    Search(const std::string& folder, Query query, SearchLimits limits, Notify notify);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    /// The files searched, as the hits' `file` counts them.
    const std::vector<RecordingFile>& Files() const { return files_; }
    /// The oldest `most` hits waiting, in the order of the recordings.
    std::vector<Hit> TakeHits(std::size_t most = std::size_t(-1));
    bool HitsWaiting();

    void Cancel() { cancel_ = true; }
    bool Finished() const { return finished_; }
    /// The cap was reached: there is more than was kept.
    bool Capped() const { return capped_; }
    std::uint64_t ScannedBytes() const { return scanned_; }
    /// The files' sizes when listed.
    std::uint64_t TotalBytes() const { return total_; }

private:
    void Run();

    const std::vector<RecordingFile> files_;
    const Query query_;
    const SearchLimits limits_;
    const Notify notify_;
    std::uint64_t total_ = 0;

    std::mutex mutex_;
    std::deque<Hit> waiting_;

    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> capped_{false};
    std::atomic<std::uint64_t> scanned_{0};
    std::thread thread_;
};

} // namespace search
