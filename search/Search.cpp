/*
 * Scans the listed recordings one after another on a worker thread and hands the hits over through
 * a queue guarded by a mutex. The worker calls the notify callback when the queue stops being
 * empty and once more at the end; the receiver answers by taking hits. The flags and the count of
 * bytes read are atomics, read without the mutex.
 */
#include "search/Search.h"

#include "search/RecordingScanner.h"

#include <algorithm>
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

namespace search {

namespace {

constexpr int kBackgroundNice = 10;

} // namespace

// `files_` is declared before `query_`, so the time range is read before the query is moved from.
Search::Search(const std::string& folder, Query query, SearchLimits limits, Notify notify)
    : files_(FilesInRange(ListRecordings(folder), query.sinceUtc, query.untilUtc)), query_(std::move(query)),
      limits_(limits), notify_(std::move(notify))
{
    for (const RecordingFile& file : files_)
        total_ += file.size;
    // Started last, since Run reads the members set above.
    thread_ = std::thread(&Search::Run, this);
}

Search::~Search()
{
    cancel_ = true;
    thread_.join();
}

std::vector<Hit> Search::TakeHits(std::size_t most)
{
    const std::lock_guard lock(mutex_);
    const std::size_t count = std::min(most, waiting_.size());
    std::vector<Hit> hits(std::make_move_iterator(waiting_.begin()),
                          std::make_move_iterator(waiting_.begin() + std::ptrdiff_t(count)));
    waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(count));
    return hits;
}

bool Search::HitsWaiting()
{
    const std::lock_guard lock(mutex_);
    return !waiting_.empty();
}

void Search::Run()
{
#if defined(__linux__)
    // Linux gives each thread a niceness of its own.
    if (limits_.background)
        static_cast<void>(::setpriority(PRIO_PROCESS, id_t(::gettid()), kBackgroundNice));
#endif
    RecordingScanner scanner(query_, limits_.excerpt);
    std::size_t kept = 0;
    const auto sink = [this, &kept](Hit&& hit) {
        // Tested before the hit is kept: with a cap of 3, a fourth hit sets `capped_`, while
        // exactly three leave it false.
        if (kept == limits_.maxHits) {
            capped_ = true;
            return false;
        }
        ++kept;
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            first = waiting_.empty();
            waiting_.push_back(std::move(hit));
        }
        // Called after the lock is released, so the callback may itself call TakeHits.
        if (first && notify_)
            notify_();
        return true;
    };
    if (!query_.text.empty()) {
        for (std::size_t file = 0; file < files_.size(); ++file) {
            if (!scanner.Scan(files_[file].path, file, sink, cancel_, scanned_))
                break;
        }
    }
    // Set before the last notify, so that its receiver finds Finished() true.
    finished_ = true;
    if (notify_)
        notify_();
}

} // namespace search
