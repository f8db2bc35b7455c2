#include "playback/Player.h"

#include "feed/FeedRecordLines.h"
#include "playback/ChunkRecords.h"
#include "playback/FileChunks.h"
#include "playback/PlaybackFiles.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <utility>

namespace playback {

namespace {

using follow::FollowedRecord;

// Released records go to the taker in batches, and at once whenever the player is about to wait.
constexpr std::size_t kPublishBatch = 512;
// Notes and passed-over lines held back for the datagram they come before, at most; beyond, they go on
// their own (a stretch of damage without a datagram in it).
constexpr std::size_t kMostPending = 256;
// Enough of a file's end to hold its last arrival line.
constexpr std::uint64_t kTailBytes = std::uint64_t(1) << 20;
// The longest a pace waits at once, so a wait over years of recorded time never overflows the clock.
constexpr double kLongestWaitMicros = 1e15;

std::size_t Weight(const FollowedRecord& record)
{
    return sizeof(FollowedRecord) + record.bytes.size() + record.file.size() +
           (record.arrival ? record.arrival->sender.size() : 0);
}

std::optional<std::int64_t> LastArrival(const search::RecordingFile& file,
                                        const search::RecordingOpener& open)
{
    int error = 0;
    const std::unique_ptr<search::RecordingBytes> bytes = open(file.path, error);
    if (!bytes)
        return std::nullopt;
    const std::uint64_t from = file.size > kTailBytes ? file.size - kTailBytes : 0;
    // The file's first line starts after a line end too.
    std::string tail = from == 0 ? "\n" : "";
    const std::size_t start = tail.size();
    tail.resize(start + std::size_t(file.size - from));
    std::size_t got = 0;
    if (bytes->ReadAt(from, tail.data() + start, tail.size() - start, got) != 0)
        return std::nullopt;
    tail.resize(start + got);
    return LastArrivalIn(tail);
}

PlaybackState StartingState(bool playing, double speed)
{
    PlaybackState state;
    state.playing = playing;
    state.speed = speed;
    return state;
}

} // namespace

Player::Player(PlayerSettings settings, Wake wake)
    : settings_(std::move(settings)), wake_(std::move(wake)), playing_(settings_.playing),
      speed_(std::max(0.0, settings_.speed)), state_(StartingState(playing_, speed_)),
      clock_(settings_.clock ? std::move(settings_.clock) : MakeSteadyClock()),
      index_(settings_.indexEntries, settings_.indexSpacing), pacePlaying_(playing_), paceSpeed_(speed_),
      thread_(&Player::Run, this)
{
}

Player::~Player()
{
    Stop();
    thread_.join();
}

void Player::Play()
{
    const std::lock_guard lock(mutex_);
    playing_ = state_.playing = true;
    changed_.notify_all();
}

void Player::Pause()
{
    const std::lock_guard lock(mutex_);
    playing_ = state_.playing = false;
    changed_.notify_all();
}

void Player::Step()
{
    const std::lock_guard lock(mutex_);
    playing_ = state_.playing = false;
    ++steps_;
    changed_.notify_all();
}

void Player::SetSpeed(double speed)
{
    const std::lock_guard lock(mutex_);
    speed_ = state_.speed = std::max(0.0, speed);
    changed_.notify_all();
}

void Player::Seek(std::int64_t utcMicros)
{
    const std::lock_guard lock(mutex_);
    seek_ = utcMicros;
    steps_ = 0;
    ready_.clear();
    readyBytes_ = 0;
    state_.atUtc = utcMicros;
    state_.ended = false;
    changed_.notify_all();
}

void Player::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

bool Player::AwaitStopped(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return stoppedChanged_.wait_until(lock, deadline, [this] { return stopped_; });
}

bool Player::Stopped()
{
    const std::lock_guard lock(mutex_);
    return stopped_;
}

bool Player::Take(std::vector<FollowedRecord>& into, std::size_t most)
{
    const std::lock_guard lock(mutex_);
    const std::size_t count = std::min(most, ready_.size());
    for (std::size_t i = 0; i < count; ++i) {
        FollowedRecord& record = ready_.front();
        readyBytes_ -= Weight(record);
        if (record.kind == FollowedRecord::Kind::Datagram && record.arrival)
            state_.atUtc = record.arrival->utcMicros;
        else if (record.kind == FollowedRecord::Kind::File)
            state_.file = record.file;
        into.push_back(std::move(record));
        ready_.pop_front();
    }
    const bool more = !ready_.empty();
    woken_ = more;
    if (waitingForRoom_ && readyBytes_ < settings_.readyBytes) {
        waitingForRoom_ = false;
        changed_.notify_all();
    }
    return more;
}

PlaybackState Player::State()
{
    const std::lock_guard lock(mutex_);
    return state_;
}

void Player::Run()
{
    pthread_setname_np(pthread_self(), "player");
    Begin();
    std::unique_lock lock(mutex_);
    while (Turn(lock)) {
    }
    stopped_ = true;
    lock.unlock();
    stoppedChanged_.notify_all();
}

void Player::Begin()
{
    PlaybackFiles found = FindPlaybackFiles(settings_.request, settings_.open);
    for (std::string& problem : found.problems)
        Say(FollowedRecord::Kind::Trouble, std::move(problem));
    files_ = std::move(found.files);
    if (files_.empty()) {
        atEnd_ = true;
        return;
    }
    const std::optional<std::int64_t>& since = settings_.request.sinceUtc;
    const std::optional<std::int64_t>& until = settings_.request.untilUtc;
    std::optional<std::int64_t> from = files_.front().startUtc;
    if (since)
        from = from ? std::max(*from, *since) : *since;
    std::optional<std::int64_t> to = LastArrival(files_.back(), settings_.open);
    if (to && until)
        to = std::min(*to, *until);
    {
        const std::lock_guard lock(mutex_);
        state_.fromUtc = from;
        state_.toUtc = to;
    }
    if (since) {
        SeekTo(*since);
        return;
    }
    OpenFrom(0, Place{});
    Anchor(from.value_or(0));
}

bool Player::Turn(std::unique_lock<std::mutex>& lock)
{
    if (stop_)
        return false;
    if (seek_) {
        const std::int64_t target = *std::exchange(seek_, std::nullopt);
        released_.clear();
        lock.unlock();
        SeekTo(target);
        lock.lock();
        return true;
    }
    FollowCommands();
    if (released_.size() >= kPublishBatch) {
        Publish(lock);
        return true;
    }
    // Before any wait, the taker gets what was released.
    const auto wait = [&](auto&& waitFor) {
        if (!released_.empty())
            Publish(lock);
        else
            waitFor();
    };
    if (readyBytes_ >= settings_.readyBytes) {
        wait([&] {
            waitingForRoom_ = true;
            changed_.wait(lock);
        });
        return true;
    }
    const std::optional<std::int64_t>& until = settings_.request.untilUtc;
    if (next_ && until && next_->arrival && next_->arrival->utcMicros >= *until) {
        next_.reset();
        atEnd_ = true;
    }
    if (!next_ && !atEnd_) {
        if (pending_.size() >= kMostPending) {
            if (!playing_ && steps_ == 0) {
                wait([&] { changed_.wait(lock); });
                return true;
            }
            ReleasePending();
        }
        lock.unlock();
        ReadOn();
        lock.lock();
        return true;
    }
    if (!next_) {
        ReleasePending();
        steps_ = 0;
        if (!state_.ended) {
            state_.ended = true;
            playing_ = state_.playing = false;
            FollowCommands();
            Publish(lock);
            return true;
        }
        if (playing_) {
            // Play at the end plays it all again.
            const std::int64_t from = state_.fromUtc.value_or(0);
            state_.ended = false;
            state_.atUtc = from;
            lock.unlock();
            SeekTo(from);
            lock.lock();
            return true;
        }
        wait([&] { changed_.wait(lock); });
        return true;
    }
    if (steps_ > 0) {
        --steps_;
        const std::optional<feed::Arrival> arrival = next_->arrival;
        Release();
        if (arrival)
            Anchor(arrival->utcMicros);
        return true;
    }
    if (!playing_) {
        wait([&] { changed_.wait(lock); });
        return true;
    }
    if (paceSpeed_ > 0 && next_->arrival) {
        const PaceClock::TimePoint due = Due(next_->arrival->utcMicros);
        if (clock_->Now() < due) {
            wait([&] { clock_->WaitUntil(lock, changed_, due); });
            return true;
        }
    }
    Release();
    return true;
}

void Player::FollowCommands()
{
    if (playing_ == pacePlaying_ && speed_ == paceSpeed_)
        return;
    const PaceClock::TimePoint now = clock_->Now();
    anchorRecorded_ = RecordedNow(now);
    anchorWall_ = now;
    pacePlaying_ = playing_;
    paceSpeed_ = speed_;
}

std::int64_t Player::RecordedNow(PaceClock::TimePoint now) const
{
    if (!pacePlaying_)
        return anchorRecorded_;
    if (paceSpeed_ <= 0)
        return std::max(anchorRecorded_, lastReleased_);
    const double elapsed =
        double(std::chrono::duration_cast<std::chrono::microseconds>(now - anchorWall_).count());
    std::int64_t recorded =
        anchorRecorded_ + std::int64_t(std::min(elapsed * paceSpeed_, kLongestWaitMicros));
    // Never beyond the datagram still to come: after a pause it comes after the rest of its wait.
    if (next_ && next_->arrival)
        recorded = std::min(recorded, std::max(anchorRecorded_, next_->arrival->utcMicros));
    return recorded;
}

void Player::Anchor(std::int64_t recorded)
{
    anchorWall_ = clock_->Now();
    anchorRecorded_ = lastReleased_ = recorded;
}

PaceClock::TimePoint Player::Due(std::int64_t arrival) const
{
    const double micros = std::min(double(arrival - anchorRecorded_) / paceSpeed_, kLongestWaitMicros);
    if (micros <= 0)
        return anchorWall_;
    return anchorWall_ + std::chrono::microseconds(std::int64_t(micros));
}

void Player::ReadOn()
{
    while (!next_ && !atEnd_) {
        if (nextRecord_ == records_.size()) {
            ReadChunk();
            return;
        }
        feed::FeedRecord& record = records_[nextRecord_++];
        FollowedRecord followed;
        switch (record.kind) {
        case feed::FeedRecord::Kind::Datagram:
            // A seek passes over what comes before its time, and the notes before that.
            if (skipUntil_ && (!record.arrival || record.arrival->utcMicros < *skipUntil_)) {
                pending_.clear();
                continue;
            }
            skipUntil_.reset();
            followed.kind = FollowedRecord::Kind::Datagram;
            followed.bytes = std::move(record.bytes);
            followed.arrival = std::move(record.arrival);
            next_ = std::move(followed);
            continue;
        case feed::FeedRecord::Kind::Note:
            // The file's header: the file's name, which the taker is told, stands for it.
            if (record.line == 1)
                continue;
            followed.kind = FollowedRecord::Kind::Note;
            break;
        case feed::FeedRecord::Kind::Damaged:
        case feed::FeedRecord::Kind::Torn:
            followed.kind = FollowedRecord::Kind::Skipped;
            followed.file = files_[fileNo_].name;
            break;
        }
        followed.bytes = std::move(record.bytes);
        pending_.push_back(std::move(followed));
    }
}

void Player::ReadChunk()
{
    records_.clear();
    nextRecord_ = 0;
    Chunk chunk;
    const bool read = chunks_ && chunks_->Next(chunk);
    const search::RecordingFile& file = files_[fileNo_];
    if (read && chunk.place.offset == 0 && feed::KindOfFeedLine(chunk.bytes) == feed::FeedLineKind::Datagram)
        Say(FollowedRecord::Kind::Trouble, file.path + " is no recording: it does not begin with a note");
    else if (read) {
        if (chunk.firstArrival)
            index_.Offer(*chunk.firstArrival, chunk.place);
        // A seek passes over a chunk that ends before its time unread.
        if (!skipUntil_ || !chunk.nextArrival || *chunk.nextArrival >= *skipUntil_)
            ReadRecords(chunk, records_);
        return;
    } else if (chunks_ && chunks_->Error() != 0) {
        Say(FollowedRecord::Kind::Trouble, file.path + " cannot be read: " + std::strerror(chunks_->Error()));
    }
    chunks_.reset();
    bytes_.reset();
    OpenFrom(fileNo_ + 1, Place{fileNo_ + 1, 0, 1});
}

void Player::OpenFrom(std::size_t file, Place from)
{
    for (; file < files_.size(); ++file, from = Place{file, 0, 1}) {
        if (Open(file, from))
            return;
    }
    atEnd_ = true;
}

bool Player::Open(std::size_t file, Place from)
{
    chunks_.reset();
    bytes_.reset();
    records_.clear();
    nextRecord_ = 0;
    fileNo_ = file;
    int error = 0;
    bytes_ = settings_.open(files_[file].path, error);
    if (!bytes_) {
        Say(FollowedRecord::Kind::Trouble, files_[file].path + " cannot be read: " + std::strerror(error));
        return false;
    }
    from.file = file;
    chunks_ = std::make_unique<FileChunks>(*bytes_, from, settings_.chunkBytes);
    Say(FollowedRecord::Kind::File, {}, files_[file].name);
    return true;
}

void Player::SeekTo(std::int64_t utcMicros)
{
    next_.reset();
    pending_.clear();
    atEnd_ = false;
    // The file by the time its name gives, then the place in it by the index.
    std::size_t file = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].startUtc && *files_[i].startUtc <= utcMicros)
            file = i;
    }
    skipUntil_ = utcMicros;
    Anchor(utcMicros);
    if (files_.empty()) {
        atEnd_ = true;
        return;
    }
    const std::optional<IndexEntry> entry = index_.Before(file, utcMicros);
    OpenFrom(file, entry ? entry->place : Place{file, 0, 1});
}

void Player::Release()
{
    for (FollowedRecord& record : pending_) {
        // A note shows when the datagram after it does, with its time.
        if (!record.arrival)
            record.arrival = next_->arrival;
    }
    ReleasePending();
    if (next_->arrival)
        lastReleased_ = next_->arrival->utcMicros;
    released_.push_back(std::move(*next_));
    next_.reset();
}

void Player::ReleasePending()
{
    for (FollowedRecord& record : pending_)
        released_.push_back(std::move(record));
    pending_.clear();
}

void Player::Say(FollowedRecord::Kind kind, std::string text, std::string file)
{
    FollowedRecord record;
    record.kind = kind;
    record.bytes = std::move(text);
    record.file = std::move(file);
    released_.push_back(std::move(record));
}

void Player::Publish(std::unique_lock<std::mutex>& lock)
{
    for (FollowedRecord& record : released_) {
        readyBytes_ += Weight(record);
        ready_.push_back(std::move(record));
    }
    released_.clear();
    if (stop_ || std::exchange(woken_, true))
        return;
    lock.unlock();
    wake_();
    lock.lock();
}

} // namespace playback
