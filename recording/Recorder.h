#pragma once

// Keeps every datagram the monitor reads, in feed files that the sender replays as they were received.
// Record() only queues (a bounded queue, so a slow or failing disk never holds up the caller); a thread
// of the recorder's own writes the queue out at least once per flush period, syncs the file to the disk
// at least once per sync period while it writes, rotates the files by UTC day and by size, and removes
// the oldest to keep the folder within its cap. It writes whole lines only and never writes into a file
// it did not create. What it cannot keep it counts, states in the recording, and reports once through
// the notice. The notes it writes are listed in recording/RecordingNotes.h.

#include "recording/DatagramBatch.h"
#include "recording/Disk.h"
#include "recording/LineFormatter.h"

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
    /// What the folder's recordings may take in all, other windows' included.
    std::uint64_t capBytes = std::uint64_t(1) << 30;
    /// A file grows to this size (at most half the cap) before the next begins.
    std::uint64_t fileBytes = std::uint64_t(64) << 20;
    /// Datagrams waiting to be written; beyond it they are counted, not kept.
    std::size_t queueBytes = std::size_t(32) << 20;
    std::chrono::milliseconds flushPeriod{200};
    /// While writing, the longest a written line waits before it is synced to the disk.
    std::chrono::milliseconds syncPeriod{2000};
    /// After a failure, how long before the disk is tried again.
    std::chrono::milliseconds retryPeriod{5000};
    /// A feed silent at least this long is noted: before the datagram that ends the silence, or at the
    /// end. Zero: never.
    std::chrono::milliseconds silenceAfter{0};
    /// Notes every file says after its header: what its datagrams were received on (ListeningNote).
    std::vector<std::string> fileNotes;
    /// Notes the first file says after its header and fileNotes, such as what a recorder before this one
    /// lost; said in a file of its own at the end when no datagram came.
    std::vector<std::string> openingNotes;
};

class Recorder {
public:
    /// Called on the recorder's thread, once when keeping stops working and once when it works again.
    using Notice = std::function<void(const std::string& text)>;

    Recorder(RecorderSettings settings, Notice notice, std::unique_ptr<Disk> disk = MakePosixDisk());
    /// Closes, when Close was not called, saying "the recording was stopped", and waits for the thread.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Queues one datagram; `utcMicros` is its arrival time, `sender` its address and port.
    void Record(std::int64_t utcMicros, std::string_view sender, std::string_view bytes);
    /// The count of datagrams the system dropped for the socket so far, as the datagram about to be
    /// recorded carried it: the first call says where the count stands as recording begins, and each rise
    /// after it is noted in the recording before the next datagram.
    void NoteSystemDrops(std::uint64_t totalSoFar);

    /// Ends the recording on the recorder's thread, without waiting for it: the thread writes out what
    /// waits, states what could not be kept (opening a file for that when a failure closed the last one),
    /// ends the file with its closing note, which gives `why` ("Stop Listen"), and stops. Datagrams
    /// recorded after it are not kept; a second call does nothing.
    void Finish(std::string_view why);
    /// Whether the thread has ended the recording and is done with the disk.
    bool Finished() const;
    /// Waits until Finished, or until `deadline`; says which.
    bool AwaitFinished(std::chrono::steady_clock::time_point deadline);
    /// Finish, then waits for the thread.
    void Close(std::string_view why);

    /// Datagrams written to a recording so far.
    std::uint64_t Kept() const { return kept_; }
    /// Datagrams that could not be kept so far.
    std::uint64_t NotKept() const { return notKept_; }
    /// When the thread last moved: came round from its wait, or finished a call to the disk. Waiting for
    /// datagrams it comes round once a flush period; a disk that does not answer stops it.
    std::chrono::steady_clock::time_point LastMoved() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void Moved();
    void Write(const DatagramBatch::Item& item);
    void Flush();
    void SyncWhenDue();
    /// Opens a new file for a datagram that arrived at `utcMicros`; `retryNow` skips the wait after a
    /// failure.
    bool OpenFile(std::int64_t utcMicros, bool retryNow = false);
    /// Ends the file with `note`, writes out the buffer, syncs and closes it.
    void CloseFile(const std::string& note);
    /// Closes the file as it stands, removing it if nothing reached it.
    void ReleaseFile();
    void End(const std::string& why);
    /// The silence before a datagram that arrived at `utcMicros` as a note line, or nothing.
    std::string SilenceBefore(std::int64_t utcMicros);
    std::int64_t SilenceMicros() const;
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

    // Shared with the callers' thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    DatagramBatch queue_;
    std::uint64_t refused_ = 0;
    bool stop_ = false;
    std::string why_;
    /// The thread's last word: set once the recording is closed, and no disk call follows.
    bool finished_ = false;
    std::condition_variable finishedChanged_;

    // The recorder's thread only.
    LineFormatter lines_;
    std::string entry_;
    int file_ = -1;
    std::string fileName_;
    std::int64_t fileDay_ = 0;
    std::uint64_t fileSize_ = 0;
    std::string buffer_;
    std::uint64_t buffered_ = 0;
    bool unsynced_ = false;
    Clock::time_point syncDue_;
    bool firstFile_ = true;
    // What every file says first, after its header.
    std::string fileNotes_;
    // What the next file opened says first: notes no file holds yet.
    std::string openingNotes_;
    // Datagrams not kept that no recording states yet.
    std::uint64_t unstated_ = 0;
    std::string unstatedReason_;
    std::string failReason_;
    bool failing_ = false;
    Clock::time_point retryAt_;
    /// The latest arrival, or when the recording began: where a silence starts.
    std::int64_t lastArrival_ = 0;

    // The socket's count of drops as last told; written under mutex_.
    static constexpr std::uint64_t kNoCount = ~std::uint64_t(0);
    std::atomic<std::uint64_t> systemDrops_{kNoCount};
    std::atomic<std::uint64_t> kept_{0};
    std::atomic<std::uint64_t> notKept_{0};
    std::atomic<Clock::rep> lastMoved_{0};
    std::thread thread_;
};

} // namespace recording
