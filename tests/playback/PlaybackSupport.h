#pragma once

// What the playback's tests share: a clock that takes no time and keeps every wait asked of it, an opener
// that counts what is read and where, and a writer of recordings line by line.

#include "playback/PaceClock.h"
#include "search/RecordingBytes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// Time moves only when the player waits: to the end of each wait, at once.
class FakeClock final : public playback::PaceClock {
public:
    TimePoint Now() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint until) override;

    /// The ends of the waits so far, in microseconds since the clock began.
    std::vector<std::int64_t> Waits() const;

private:
    std::atomic<std::int64_t> nowMicros_{0};
    mutable std::mutex mutex_;
    std::vector<std::int64_t> waits_;
};

/// Time moves only when the test moves it; a wait for a later time looks again a millisecond on.
class HeldClock final : public playback::PaceClock {
public:
    TimePoint Now() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint until) override;

    void Advance(std::chrono::microseconds by);
    /// How often a player waited for a time still to come: one that did has taken its commands into
    /// its pace.
    std::uint64_t Looks() const { return looks_.load(); }

private:
    std::atomic<std::int64_t> nowMicros_{0};
    std::atomic<std::uint64_t> looks_{0};
};

/// A clock for a player that answers as `clock` does, which the test keeps to read or move.
std::unique_ptr<playback::PaceClock> ForwardingClock(std::shared_ptr<playback::PaceClock> clock);

/// What the counting opener saw; shared with the files it opened, on the player's thread.
struct ReadTally {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> reads{0};
    /// The lowest offset read since the last Reset.
    std::atomic<std::uint64_t> lowest{UINT64_MAX};

    void Reset();
};

/// The real files, with every read counted in `tally`.
search::RecordingOpener CountingOpener(std::shared_ptr<ReadTally> tally);

/// Writes a recording as a recorder does, line by line, for the tests to put in what no recorder writes.
class RecordingWriter {
public:
    /// Begins the file at `path` with a recording's header.
    explicit RecordingWriter(std::string path);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    void Datagram(std::int64_t utcMicros, std::string_view bytes, std::string_view sender = "192.0.2.1:4000");
    void Note(std::string_view text);
    /// Bytes as they are, a line end included or not.
    void Raw(std::string_view bytes);
    /// Writes out what is held; the file stays open for more.
    bool Flush();
    std::uint64_t Size() const { return written_ + held_.size(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string held_;
    std::uint64_t written_ = 0;
    int file_ = -1;
};

/// "2025-12-15T12-00-00.000000Z.feed": a recording's file name for the time of its first datagram.
std::string RecordingName(std::int64_t utcMicros);
