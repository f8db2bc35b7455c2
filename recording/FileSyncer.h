#pragma once

// Syncs a recorder's files to the disk on a thread of its own, so that the recorder's writing goes on
// while the disk takes its time over a sync, and closes the files the recorder is done with: a file
// closes only after every sync asked of it before. What is asked is done in the order asked.
//
// Linux lets one thread sync a file while another appends to it; what the appends add after a sync began
// waits for the next one.

#include "recording/Disk.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace recording {

class FileSyncer {
public:
    using Clock = std::chrono::steady_clock;

    struct Failure {
        std::string name; ///< the file's, within its folder
        int error = 0;
    };

    /// `disk` outlives the syncer, and takes calls from two threads at once.
    explicit FileSyncer(Disk& disk);
    /// Finish.
    ~FileSyncer();
    FileSyncer(const FileSyncer&) = delete;
    FileSyncer& operator=(const FileSyncer&) = delete;

    /// Syncs `file` (named `name`) soon; a sync of it that waits its turn already does for this one.
    void Sync(int file, const std::string& name);
    /// Closes `file`, syncing it first when `sync`, then removes `path` when `remove` (nothing reached it).
    void Close(int file, const std::string& name, const std::string& path, bool sync, bool remove);
    /// Waits until what was asked is done.
    void AwaitDone();
    /// Does what was asked, and ends the thread.
    void Finish();

    /// The names of the files asked to be closed and not closed yet.
    std::vector<std::string> Closing();
    /// The syncs that failed since the last call.
    std::vector<Failure> TakeFailures();
    /// When the disk call under way began; nothing when none is.
    std::optional<Clock::time_point> BusySince() const;

private:
    struct Job {
        int file = -1;
        std::string name;
        std::string path;
        bool sync = false;
        bool close = false;
        bool remove = false;
    };

    void Run();
    /// The sync's errno value, or 0.
    int Do(const Job& job);

    Disk& disk_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    std::vector<std::string> closing_;
    std::vector<Failure> failures_;
    bool stop_ = false;
    /// Clock::rep of the start of the call under way; kIdle when none.
    static constexpr Clock::rep kIdle = 0;
    std::atomic<Clock::rep> busySince_{kIdle};
    std::thread thread_;
};

} // namespace recording
