#include "recording/Recorder.h"

#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"
#include "recording/UnfinishedRecordings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <utility>

namespace recording {

namespace {

// Enough waiting to be worth writing before the flush period is over.
constexpr std::size_t kWakeBytes = std::size_t(1) << 20;
// The writer's buffer goes to the file at this size, so one write never holds much.
constexpr std::size_t kWriteBytes = std::size_t(1) << 20;
// Kept free at the end of every file for its closing note.
constexpr std::uint64_t kClosingRoom = 256;

std::string Note(const std::string& text)
{
    return feed::NoteLine(text) + '\n';
}

} // namespace

Recorder::Recorder(RecorderSettings settings, Notice notice, std::unique_ptr<Disk> disk)
    : settings_(std::move(settings)),
      fileLimit_(std::max<std::uint64_t>(1, std::min(settings_.fileBytes, settings_.capBytes / 2))),
      wakeAt_(std::min(kWakeBytes, settings_.queueBytes / 4)), notice_(std::move(notice)),
      disk_(std::move(disk)), lastArrival_(feed::NowUtcMicros())
{
    Moved();
    for (const std::string& note : settings_.fileNotes)
        fileNotes_ += Note(note);
    for (const std::string& note : settings_.openingNotes)
        openingNotes_ += Note(note);
    thread_ = std::thread(&Recorder::Run, this);
}

Recorder::~Recorder()
{
    Close("the recording was stopped");
}

void Recorder::Record(std::int64_t utcMicros, std::string_view sender, std::string_view bytes)
{
    const std::size_t size = bytes.size() + sender.size() + DatagramBatch::kHeaderBytes;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (stop_)
            return;
        const std::size_t queued = queue_.Size();
        if (queued + size > settings_.queueBytes) {
            ++refused_;
            return;
        }
        queue_.AddDatagram(utcMicros, sender, bytes);
        wake = queued < wakeAt_ && queued + size >= wakeAt_;
    }
    if (wake)
        wake_.notify_one();
}

void Recorder::NoteSystemDrops(std::uint64_t totalSoFar)
{
    // Called with every datagram, and the count seldom moves: the same count takes no lock.
    if (totalSoFar == systemDrops_.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(mutex_);
    const std::uint64_t before = systemDrops_.load(std::memory_order_relaxed);
    systemDrops_.store(totalSoFar, std::memory_order_relaxed);
    if (!stop_ && before != kNoCount && totalSoFar > before)
        queue_.AddSystemDrops(totalSoFar - before, totalSoFar);
}

void Recorder::Finish(std::string_view why)
{
    {
        const std::lock_guard lock(mutex_);
        if (stop_)
            return;
        stop_ = true;
        why_ = why;
    }
    wake_.notify_one();
}

bool Recorder::Finished() const
{
    const std::lock_guard lock(mutex_);
    return finished_;
}

bool Recorder::AwaitFinished(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return finishedChanged_.wait_until(lock, deadline, [this] { return finished_; });
}

void Recorder::Close(std::string_view why)
{
    Finish(why);
    if (thread_.joinable())
        thread_.join();
}

void Recorder::Run()
{
    // Named, so a profile or a benchmark tells its share from the window's.
    pthread_setname_np(pthread_self(), "recorder");
    DatagramBatch batch;
    bool behind = false;
    for (;;) {
        std::uint64_t refused = 0;
        bool stopping = false;
        std::string why;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, settings_.flushPeriod, [&] { return stop_ || queue_.Size() >= wakeAt_; });
            Moved();
            batch.Swap(queue_);
            refused = std::exchange(refused_, 0);
            stopping = stop_;
            why = why_;
        }
        batch.ForEach([this](const DatagramBatch::Item& item) { Write(item); });
        batch.Clear();
        // Refused datagrams came after the batch: the queue was full of it.
        if (refused > 0) {
            Lose(refused, "the recording fell behind the feed");
            if (!behind && !failing_)
                notice_("Recording fell behind the feed: " + Count(refused) + " not kept so far.");
            behind = true;
        } else {
            behind = false;
        }
        Flush();
        if (stopping) {
            End(why);
            {
                const std::lock_guard lock(mutex_);
                finished_ = true;
            }
            finishedChanged_.notify_all();
            return;
        }
        SyncWhenDue();
    }
}

void Recorder::Write(const DatagramBatch::Item& item)
{
    if (item.kind == DatagramBatch::Item::Kind::SystemDrops) {
        const std::string note = Note(SystemDropsNote(std::uint64_t(item.value), item.total));
        (file_ >= 0 ? buffer_ : openingNotes_) += note;
        return;
    }
    entry_.clear();
    const std::string silence = SilenceBefore(item.value);
    lines_.Append(entry_, item.value, item.sender, item.bytes);
    // A file ends before it would outgrow its limit, so the files of a folder add up within the cap.
    if (file_ >= 0 && feed::UtcDay(item.value) != fileDay_)
        CloseFile(RotationNote(FileEnd::NewDay));
    else if (file_ >= 0 &&
             fileSize_ + buffer_.size() + silence.size() + entry_.size() + kClosingRoom > fileLimit_)
        CloseFile(RotationNote(FileEnd::SizeLimit));
    if (file_ < 0 && !OpenFile(item.value)) {
        openingNotes_ += silence;
        Lose(1, failReason_);
        return;
    }
    buffer_ += silence;
    buffer_ += entry_;
    ++buffered_;
    if (buffer_.size() >= kWriteBytes)
        Flush();
}

void Recorder::Flush()
{
    if (file_ < 0 || buffer_.empty())
        return;
    const int error = disk_->Write(file_, buffer_);
    Moved();
    if (error != 0) {
        const std::uint64_t lost = buffered_;
        buffer_.clear();
        buffered_ = 0;
        Fail(error);
        Lose(lost, failReason_);
        return;
    }
    fileSize_ += buffer_.size();
    kept_ += buffered_;
    // The file's opening notes said what no file held before it, and they have just been written.
    unstated_ = 0;
    openingNotes_.clear();
    buffer_.clear();
    buffered_ = 0;
    if (!unsynced_) {
        unsynced_ = true;
        syncDue_ = Clock::now() + settings_.syncPeriod;
    }
    if (failing_) {
        failing_ = false;
        notice_("Recording resumed in " + settings_.folder + "; " + Count(notKept_) + " not kept in all.");
    }
}

void Recorder::SyncWhenDue()
{
    if (file_ < 0 || !unsynced_ || Clock::now() < syncDue_)
        return;
    unsynced_ = false;
    const int error = disk_->Sync(file_);
    Moved();
    if (error != 0)
        Fail(error);
}

bool Recorder::OpenFile(std::int64_t utcMicros, bool retryNow)
{
    if (failing_ && !retryNow && Clock::now() < retryAt_)
        return false;
    if (const int error = disk_->MakeFolder(settings_.folder); error != 0) {
        Fail(error);
        return false;
    }
    if (std::exchange(firstFile_, false)) {
        std::string unfinished;
        for (const std::string& note : UnfinishedRecordingNotes(*disk_, settings_.folder))
            unfinished += Note(note);
        openingNotes_.insert(0, unfinished);
    }
    for (int attempt = 0;; ++attempt) {
        const std::string name = RecordingFileName(utcMicros, attempt);
        const int error = disk_->Create(PathOf(name), file_);
        if (error == 0) {
            fileName_ = name;
            break;
        }
        file_ = -1;
        if (error != EEXIST || attempt >= 100) {
            Fail(error);
            return false;
        }
    }
    fileDay_ = feed::UtcDay(utcMicros);
    fileSize_ = 0;
    Prune();
    buffer_ = Note(HeaderNote(fileName_)) + fileNotes_ + openingNotes_;
    if (unstated_ > 0)
        buffer_ += Note(NotKeptNote(unstated_, unstatedReason_));
    return true;
}

void Recorder::CloseFile(const std::string& note)
{
    buffer_ += Note(note);
    Flush();
    if (file_ < 0)
        return;
    if (unsynced_) {
        unsynced_ = false;
        const int error = disk_->Sync(file_);
        Moved();
        if (error != 0) {
            Fail(error);
            return;
        }
    }
    ReleaseFile();
}

void Recorder::ReleaseFile()
{
    static_cast<void>(disk_->Close(file_));
    file_ = -1;
    unsynced_ = false;
    // A file that a failure left empty is no recording.
    if (fileSize_ == 0)
        static_cast<void>(disk_->Remove(PathOf(fileName_)));
}

void Recorder::End(const std::string& why)
{
    const std::int64_t now = feed::NowUtcMicros();
    if (settings_.silenceAfter.count() > 0 && now - lastArrival_ >= SilenceMicros())
        (file_ >= 0 ? buffer_ : openingNotes_) += Note(SilenceNote(lastArrival_, now, true));
    // What a failure kept from the last file, and notes no file holds yet, are said in a file of their
    // own, if the disk takes one now.
    if (file_ < 0 && (unstated_ > 0 || !openingNotes_.empty()))
        OpenFile(now, true);
    if (file_ >= 0)
        CloseFile(EndNote(why, kept_ + buffered_, notKept_));
}

std::string Recorder::SilenceBefore(std::int64_t utcMicros)
{
    // A datagram that arrived before the latest (a clock set back) ends no silence.
    const std::int64_t from = std::exchange(lastArrival_, utcMicros);
    if (settings_.silenceAfter.count() == 0 || utcMicros - from < SilenceMicros())
        return {};
    return Note(SilenceNote(from, utcMicros, false));
}

std::int64_t Recorder::SilenceMicros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(settings_.silenceAfter).count();
}

void Recorder::Prune()
{
    std::vector<FileEntry> files;
    if (disk_->List(settings_.folder, files) != 0)
        return;
    for (FileEntry& file : files)
        if (IsRecordingFileName(file.name))
            static_cast<void>(disk_->Held(PathOf(file.name), file.held));
    // A file another window holds is never removed; Remove checks again, as it may be taken meanwhile.
    for (const std::string& name :
         OldestBeyondCap(std::move(files), settings_.capBytes, fileLimit_, fileName_))
        static_cast<void>(disk_->Remove(PathOf(name)));
}

void Recorder::Lose(std::uint64_t count, const std::string& reason)
{
    notKept_ += count;
    if (file_ >= 0) {
        buffer_ += Note(NotKeptNote(count, reason));
        return;
    }
    unstated_ += count;
    unstatedReason_ = reason;
}

void Recorder::Fail(int error)
{
    failReason_ = std::strerror(error);
    if (file_ >= 0) {
        // A write that failed halfway must not leave half a line for the next one to follow.
        static_cast<void>(disk_->Truncate(file_, fileSize_));
        if (fileSize_ > 0)
            openingNotes_ += Note(CutShortNote(fileName_, failReason_));
        ReleaseFile();
    }
    retryAt_ = Clock::now() + settings_.retryPeriod;
    if (!failing_) {
        failing_ = true;
        notice_("Recording stopped: " + failReason_ + " (" + settings_.folder +
                "). Datagrams are not being kept; trying again every few seconds.");
    }
}

std::chrono::steady_clock::time_point Recorder::LastMoved() const
{
    return Clock::time_point(Clock::duration(lastMoved_.load(std::memory_order_relaxed)));
}

void Recorder::Moved()
{
    lastMoved_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

std::string Recorder::PathOf(const std::string& name) const
{
    return settings_.folder + '/' + name;
}

} // namespace recording
