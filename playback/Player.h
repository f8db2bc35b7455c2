#pragma once

// Plays recordings on a thread of its own: reads them from where it is told, paced by their arrival times
// at the chosen speed, and hands each datagram, with the notes and passed-over lines before it, to the
// taker as the follower hands what it follows (follow::FollowedRecord), so both take one road. Pausing
// stops the taking; a step hands the next datagram at once. A seek goes to the entry of the seek index
// before its time (the file by its name's time) and reads on to it without handing anything over, the
// index growing as the files are read.
//
// What is ready waits for the taker in a queue bounded in bytes: a taker that falls behind holds the
// player back, and nothing is lost.

#include "feed/FeedReader.h"
#include "follow/FollowedRecord.h"
#include "playback/PaceClock.h"
#include "playback/PlaybackRequest.h"
#include "playback/PlaybackState.h"
#include "playback/SeekIndex.h"
#include "search/RecordingBytes.h"
#include "search/RecordingFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace playback {

class FileChunks;

struct PlayerSettings {
    PlaybackRequest request;
    /// Opens the files, on the player's thread.
    search::RecordingOpener open = &search::OpenRecordingBytes;
    /// The steady clock unless given.
    std::unique_ptr<PaceClock> clock;
    /// What the records waiting for the taker may hold, in bytes, before the player reads no further.
    std::size_t readyBytes = std::size_t(8) << 20;
    /// What one read of a file takes.
    std::size_t chunkBytes = std::size_t(512) << 10;
    std::size_t indexEntries = 4096;
    std::uint64_t indexSpacing = std::uint64_t(1) << 20;
    /// Recorded time per time shown; 0: as fast as the taker takes.
    double speed = 1;
    bool playing = true;
};

class Player {
public:
    /// Called on the player's thread when records are ready or the state changed, and the taker has
    /// taken all there was before.
    using Wake = std::function<void()>;

    Player(PlayerSettings settings, Wake wake);
    /// Stop, then waits for the thread, however long a disk call it is in takes: AwaitStopped first to
    /// bound the wait.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // From any thread.
    void Play();
    void Pause();
    /// Pauses, and hands over the next datagram at once.
    void Step();
    /// Recorded time per time shown, from now on; 0: as fast as the taker takes.
    void SetSpeed(double speed);
    /// Goes on from the first datagram that arrived at or after `utcMicros`; what waits for the taker goes.
    void Seek(std::int64_t utcMicros);

    /// Asks the thread to stop, without waiting for it; nothing more is made ready.
    void Stop();
    bool AwaitStopped(std::chrono::steady_clock::time_point deadline);
    bool Stopped();

    /// Moves up to `most` of the ready records to the end of `into`, oldest first; true when more are
    /// ready, for which Wake is not called again.
    bool Take(std::vector<follow::FollowedRecord>& into, std::size_t most);
    PlaybackState State();

private:
    void Run();
    void Begin();
    /// One turn of the thread: false once it is to stop.
    bool Turn(std::unique_lock<std::mutex>& lock);
    /// Takes the commands given since the last turn into the pace.
    void FollowCommands();
    /// The recorded time the pace stands at now.
    std::int64_t RecordedNow(PaceClock::TimePoint now) const;
    void Anchor(std::int64_t recorded);
    PaceClock::TimePoint Due(std::int64_t arrival) const;

    /// Reads on until the next datagram is known, or the end; a chunk at most.
    void ReadOn();
    void ReadChunk();
    /// Reads on from `from` in `file`, or from the start of the next file that can be read.
    void OpenFrom(std::size_t file, Place from);
    bool Open(std::size_t file, Place from);
    void SeekTo(std::int64_t utcMicros);
    /// Hands over the next datagram and what comes before it.
    void Release();
    /// Hands over what comes before the next datagram, which is still to come.
    void ReleasePending();
    void Say(follow::FollowedRecord::Kind kind, std::string text, std::string file = {});
    /// Moves what was released to the queue; the lock is let go and taken again to wake the taker.
    void Publish(std::unique_lock<std::mutex>& lock);

    PlayerSettings settings_;
    const Wake wake_;

    // Shared with the commands and the taker, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<follow::FollowedRecord> ready_;
    std::size_t readyBytes_ = 0;
    bool woken_ = false;
    /// The player waits for the taker to make room.
    bool waitingForRoom_ = false;
    bool playing_;
    double speed_;
    int steps_ = 0;
    std::optional<std::int64_t> seek_;
    PlaybackState state_;
    bool stopped_ = false;
    std::condition_variable stoppedChanged_;
    std::atomic<bool> stop_{false};

    // The player's thread only.
    std::unique_ptr<PaceClock> clock_;
    std::vector<search::RecordingFile> files_;
    SeekIndex index_;
    std::size_t fileNo_ = 0;
    std::unique_ptr<search::RecordingBytes> bytes_;
    std::unique_ptr<FileChunks> chunks_;
    std::vector<feed::FeedRecord> records_;
    std::size_t nextRecord_ = 0;
    /// The notes and passed-over lines before the next datagram.
    std::vector<follow::FollowedRecord> pending_;
    std::optional<follow::FollowedRecord> next_;
    bool atEnd_ = false;
    /// A seek reads on without handing over until a datagram of this time.
    std::optional<std::int64_t> skipUntil_;
    /// The pace: the recorded time `anchorRecorded_` stood at `anchorWall_`.
    PaceClock::TimePoint anchorWall_{};
    std::int64_t anchorRecorded_ = 0;
    std::int64_t lastReleased_ = 0;
    bool pacePlaying_ = false;
    double paceSpeed_ = 1;
    std::vector<follow::FollowedRecord> released_;
    std::thread thread_;
};

} // namespace playback
