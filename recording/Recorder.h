#pragma once

// Keeps every datagram the monitor reads, in feed files that the sender replays as they were received.
// Record() only queues (a bounded queue, so a slow or failing disk never holds up the caller); a thread
// of the recorder's own writes the queue out at least once per flush period and on destruction, rotates
// the files by UTC day and by size, and removes the oldest to keep the folder within its cap. What it
// cannot keep it counts, states in the recording, and reports once through the notice.

#include "recording/Disk.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace recording {

struct RecorderSettings {
    std::string folder;
    /// What the folder's recordings may take in all.
    std::uint64_t capBytes = std::uint64_t(1) << 30;
    /// A file grows to this size (at most half the cap) before the next begins.
    std::uint64_t fileBytes = std::uint64_t(64) << 20;
    /// Datagrams waiting to be written; beyond it they are counted, not kept.
    std::size_t queueBytes = std::size_t(32) << 20;
    std::chrono::milliseconds flushPeriod{200};
    /// After a failure, how long before the disk is tried again.
    std::chrono::milliseconds retryPeriod{5000};
};

class Recorder {
public:
    /// Called on the recorder's thread, once when keeping stops working and once when it works again.
    using Notice = std::function<void(const std::string& text)>;

    Recorder(RecorderSettings settings, Notice notice, std::unique_ptr<Disk> disk = MakePosixDisk());
    /// Writes out what waits and closes the file.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Queues one datagram; `utcMicros` is its arrival time, `sender` its address and port.
    void Record(std::int64_t utcMicros, std::string_view sender, std::string_view bytes);

    /// Datagrams written to a recording so far.
    std::uint64_t Kept() const { return kept_; }
    /// Datagrams that could not be kept so far.
    std::uint64_t NotKept() const { return notKept_; }

private:
    struct Entry {
        std::int64_t utcMicros;
        std::string sender;
        std::string bytes;
    };
    using Clock = std::chrono::steady_clock;

    void Run();
    void Write(const Entry& entry);
    void Flush();
    bool OpenFile(std::int64_t utcMicros);
    /// Writes out the buffer, syncs and closes the file.
    void CloseFile();
    /// Closes the file as it stands, removing it if nothing reached it.
    void ReleaseFile();
    void Prune();
    void Lose(std::uint64_t count, const std::string& reason);
    void Fail(int error);
    std::string PathOf(const std::string& name) const;

    const RecorderSettings settings_;
    const std::uint64_t fileLimit_;
    /// Queued bytes at which the writer is woken before its flush period is up.
    const std::size_t wakeAt_;
    const Notice notice_;
    const std::unique_ptr<Disk> disk_;

    // Shared with Record(), under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Entry> queue_;
    std::size_t queuedBytes_ = 0;
    std::uint64_t refused_ = 0;
    bool stop_ = false;

    // The recorder's thread only.
    int file_ = -1;
    std::string fileName_;
    std::int64_t fileDay_ = 0;
    std::uint64_t fileSize_ = 0;
    std::string buffer_;
    std::uint64_t buffered_ = 0;
    // Datagrams not kept that no recording states yet.
    std::uint64_t unstated_ = 0;
    std::string unstatedReason_;
    std::string failReason_;
    bool failing_ = false;
    Clock::time_point retryAt_;

    std::atomic<std::uint64_t> kept_{0};
    std::atomic<std::uint64_t> notKept_{0};
    std::thread thread_;
};

} // namespace recording
