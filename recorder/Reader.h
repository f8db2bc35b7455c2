#pragma once

// The recorder's reading thread: it waits on the socket and takes every datagram that waits in batches,
// hands each to the recording (which only queues it; its own thread writes), keeps the socket's count of
// drops (each datagram's, and the socket's own once nothing waits and at the end), and stores its counts
// where they outlive it. It never waits on a disk.

#include "recorder/BatchReceiver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace recording {
class Recorder;
class RecorderPresence;
} // namespace recording

namespace recorder {

class Reader {
public:
    using Clock = std::chrono::steady_clock;
    /// The longest the thread waits at a time: how often it comes round when nothing arrives.
    static constexpr std::chrono::milliseconds Round{100};

    /// Starts reading `socket` into `recording`, storing counts in `presence`; `drops` is where the
    /// socket's count of drops stood as the recording last heard it: a rise from there is noted.
    Reader(int socket, recording::Recorder& recording, recording::RecorderPresence& presence,
           std::uint32_t drops);
    /// Stop.
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Waits until the thread has begun to read.
    void AwaitReading();
    /// Ends the reading: the thread takes the socket's last count of drops for the recording and ends.
    /// What still waits in the socket stays there.
    void Stop();

    /// Datagrams taken from the socket; of them, those too long to keep.
    std::uint64_t Read() const { return read_.load(std::memory_order_relaxed); }
    std::uint64_t TooLong() const { return tooLong_.load(std::memory_order_relaxed); }
    /// The socket's count of drops, as last handed to the recording.
    std::uint32_t SystemDrops() const { return drops_.load(std::memory_order_relaxed); }
    /// The latest datagram's arrival, in microseconds since 1970-01-01 UTC; before one, when reading began.
    std::int64_t LastArrivalMicros() const { return lastArrival_.load(std::memory_order_relaxed); }
    /// When the thread last came round: at most Round apart while it is well.
    Clock::time_point LastRound() const;
    /// Whether the thread still reads; once it stopped on a failure of the socket, Failure says which.
    bool Reading() const { return reading_.load(); }
    std::string Failure() const;

private:
    void Run();
    /// Takes what waits; false on a failure the thread cannot go on from.
    bool TakeWaiting();
    /// The socket's own count of drops, which holds also those no datagram told: taken when nothing waits
    /// to be read, or `atEnd`.
    void TakeSocketDrops(bool atEnd);
    void HandDrops(std::uint32_t drops);
    void StoreCounts();

    const int socket_;
    recording::Recorder& recording_;
    recording::RecorderPresence& presence_;
    BatchReceiver receiver_;
    /// Wakes the thread to stop.
    int wake_ = -1;
    std::uint64_t taken_ = 0;
    Clock::time_point socketDropsAt_{};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> tooLong_{0};
    std::atomic<std::uint32_t> drops_{0};
    std::atomic<std::int64_t> lastArrival_{0};
    std::atomic<Clock::rep> lastRound_{0};
    std::atomic<bool> reading_{true};
    mutable std::mutex mutex_;
    bool began_ = false;
    std::condition_variable beganChanged_;
    std::string failure_;
    std::thread thread_;
};

} // namespace recorder
