#pragma once

// Follows the recordings of a folder as they are written, on a thread of its own: the newest recording
// that a writer holds (its lock says so), from the end of what it held when following began; then the
// next file when it rotates, and the file of a writer that starts later, each from its start. The
// system's word on the folder (a FolderWatch) wakes it the moment a writer adds to a file; it looks
// anyway once a look period passes without one.
//
// What it reads waits for the taker in a queue. The queue is bounded: when the taker falls behind, the
// follower reads on only once it has taken, and nothing is lost, since the recording keeps it.

#include "follow/FolderWatch.h"
#include "follow/FollowedRecord.h"
#include "recording/Disk.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace follow {

class RecordingTail;

struct FollowerSettings {
    std::string folder;
    /// How long without a word from the watch before the folder is looked at anyway.
    std::chrono::milliseconds lookPeriod{1000};
    /// What the records waiting for the taker may hold, in bytes, before the follower reads no further.
    std::size_t readyBytes = std::size_t(8) << 20;
};

class Follower {
public:
    /// Called on the follower's thread when records are ready and the taker has taken all those before.
    using Wake = std::function<void()>;

    Follower(FollowerSettings settings, Wake wake, std::unique_ptr<FolderWatch> watch,
             std::unique_ptr<recording::Disk> disk = recording::MakePosixDisk());
    /// Stop, then waits for the thread, however long a disk call it is in takes: AwaitStopped first to
    /// bound the wait.
    ~Follower();
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    /// Asks the thread to stop, without waiting for it; nothing more is made ready.
    void Stop();
    /// Waits until the thread has stopped or `deadline` passes; says which.
    bool AwaitStopped(std::chrono::steady_clock::time_point deadline);
    /// Whether the thread has stopped: it makes no call to the disk any more.
    bool Stopped();

    /// Moves up to `most` of the ready records to the end of `into`, oldest first; true when more are
    /// ready, for which Wake is not called again.
    bool Take(std::vector<FollowedRecord>& into, std::size_t most);

private:
    void Run();
    void Follow();
    /// Makes the folder if it is missing and watches it; says what fails, once.
    bool StartWatching();
    /// Follows the newest recording being written, if it is another than the one followed and no older.
    void Look();
    void Switch(const std::string& name);
    /// Reads what was added to the followed file; false once it has ended (its closing note came, or it
    /// cannot be read). `more`: more waits than one read takes.
    bool ReadFollowed(bool& more);
    /// Reads the followed file to its end, and follows none.
    void EndFollowed();
    /// The followed file's closing note came: it is done, whoever still holds it.
    void CloseFollowed();
    bool IsHeld(const std::string& name);
    /// Whether the taker has more than the queue's bound to take: then the follower waits for it.
    bool Full();
    void Push(std::vector<FollowedRecord>& records);
    void Say(FollowedRecord::Kind kind, std::string text = {});
    void Trouble(const std::string& text);
    std::string PathOf(const std::string& name) const;

    const FollowerSettings settings_;
    const Wake wake_;
    const std::unique_ptr<FolderWatch> watch_;
    const std::unique_ptr<recording::Disk> disk_;

    // Shared with the taker, under mutex_.
    std::mutex mutex_;
    std::deque<FollowedRecord> ready_;
    std::size_t readyBytes_ = 0;
    /// The taker was woken and has not taken all there is since.
    bool woken_ = false;
    /// The follower waits for the taker to make room.
    bool blocked_ = false;
    /// The thread's last word.
    bool stopped_ = false;
    std::condition_variable stoppedChanged_;
    std::atomic<bool> stop_{false};

    // The follower's thread only.
    bool watching_ = false;
    std::string trouble_;
    bool firstLook_ = true;
    /// The recordings there were when following began: none of what they held then is shown.
    std::set<std::string> before_;
    /// The recordings whose closing note was read: their writer may hold them a moment longer, but they
    /// are done.
    std::set<std::string> closed_;
    std::unique_ptr<RecordingTail> tail_;
    std::string followed_;
    std::string lastFollowed_;
    /// The followed file is read from its start, and its header is still to come.
    bool headerDue_ = false;
    bool waitingSaid_ = false;
    std::vector<FollowedRecord> read_;
    std::thread thread_;
};

} // namespace follow
