#include "recording/Recorder.h"

#include "core/FeedEscapes.h"
#include "core/FeedRecordLines.h"
#include "recording/RecordingFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace recording {

namespace {

// Each queued datagram costs this much beside its bytes.
constexpr std::size_t kEntryOverhead = 64;
// Enough waiting to be worth writing before the flush period is over.
constexpr std::size_t kWakeBytes = std::size_t(1) << 20;

std::string Count(std::uint64_t datagrams)
{
    return std::to_string(datagrams) + (datagrams == 1 ? " datagram" : " datagrams");
}

} // namespace

Recorder::Recorder(RecorderSettings settings, Notice notice, std::unique_ptr<Disk> disk)
    : settings_(std::move(settings)),
      fileLimit_(std::max<std::uint64_t>(1, std::min(settings_.fileBytes, settings_.capBytes / 2))),
      wakeAt_(std::min(kWakeBytes, settings_.queueBytes / 4)), notice_(std::move(notice)),
      disk_(std::move(disk)), thread_(&Recorder::Run, this)
{
}

Recorder::~Recorder()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Recorder::Record(std::int64_t utcMicros, std::string_view sender, std::string_view bytes)
{
    const std::size_t size = bytes.size() + sender.size() + kEntryOverhead;
    // Copied before the lock, so the writer's thread waits for no allocation.
    Entry entry{utcMicros, std::string(sender), std::string(bytes)};
    const std::lock_guard lock(mutex_);
    if (queuedBytes_ + size > settings_.queueBytes) {
        ++refused_;
        return;
    }
    queue_.push_back(std::move(entry));
    queuedBytes_ += size;
    if (queuedBytes_ >= wakeAt_ && queuedBytes_ - size < wakeAt_)
        wake_.notify_one();
}

void Recorder::Run()
{
    std::vector<Entry> batch;
    bool behind = false;
    for (;;) {
        std::uint64_t refused = 0;
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, settings_.flushPeriod, [&] { return stop_ || queuedBytes_ >= wakeAt_; });
            batch.swap(queue_);
            queuedBytes_ = 0;
            refused = std::exchange(refused_, 0);
            stopping = stop_;
        }
        for (const Entry& entry : batch)
            Write(entry);
        batch.clear();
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
        if (stopping)
            break;
    }
    CloseFile();
}

void Recorder::Write(const Entry& entry)
{
    const std::string lines =
        core::ArrivalLine({entry.utcMicros, entry.sender}) + '\n' + core::EncodeEscapes(entry.bytes) + '\n';
    // A file ends before it would outgrow its limit, so the files of a folder add up within the cap.
    if (file_ >= 0 &&
        (core::UtcDay(entry.utcMicros) != fileDay_ || fileSize_ + buffer_.size() + lines.size() > fileLimit_))
        CloseFile();
    if (file_ < 0 && !OpenFile(entry.utcMicros)) {
        Lose(1, failReason_);
        return;
    }
    buffer_ += lines;
    ++buffered_;
}

void Recorder::Flush()
{
    if (file_ < 0 || buffer_.empty())
        return;
    if (const int error = disk_->Write(file_, buffer_); error != 0) {
        const std::uint64_t lost = buffered_;
        buffer_.clear();
        buffered_ = 0;
        Fail(error);
        Lose(lost, failReason_);
        return;
    }
    fileSize_ += buffer_.size();
    kept_ += buffered_;
    // A file states what was not kept before it in its opening note, and it has just been written.
    unstated_ = 0;
    buffer_.clear();
    buffered_ = 0;
    if (failing_) {
        failing_ = false;
        notice_("Recording resumed in " + settings_.folder + "; " + Count(notKept_) + " not kept in all.");
    }
}

bool Recorder::OpenFile(std::int64_t utcMicros)
{
    if (failing_ && Clock::now() < retryAt_)
        return false;
    if (const int error = disk_->MakeFolder(settings_.folder); error != 0) {
        Fail(error);
        return false;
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
    fileDay_ = core::UtcDay(utcMicros);
    fileSize_ = 0;
    Prune();
    buffer_ = core::NoteLine("dravik-demo recording; replay it with: dravik-feed --file " + fileName_ +
                             " (add --timed to keep the recorded spacing)") +
              '\n';
    if (unstated_ > 0)
        buffer_ += core::NoteLine(Count(unstated_) + " could not be kept: " + unstatedReason_) + '\n';
    return true;
}

void Recorder::CloseFile()
{
    Flush();
    if (file_ < 0)
        return;
    static_cast<void>(disk_->Sync(file_));
    ReleaseFile();
}

void Recorder::ReleaseFile()
{
    static_cast<void>(disk_->Close(file_));
    file_ = -1;
    // A file that a failure left empty is no recording.
    if (fileSize_ == 0)
        static_cast<void>(disk_->Remove(PathOf(fileName_)));
}

void Recorder::Prune()
{
    std::vector<FileEntry> files;
    if (disk_->List(settings_.folder, files) != 0)
        return;
    for (const std::string& name :
         OldestBeyondCap(std::move(files), settings_.capBytes, fileLimit_, fileName_))
        static_cast<void>(disk_->Remove(PathOf(name)));
}

void Recorder::Lose(std::uint64_t count, const std::string& reason)
{
    notKept_ += count;
    if (file_ >= 0) {
        buffer_ += core::NoteLine(Count(count) + " could not be kept: " + reason) + '\n';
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
        ReleaseFile();
    }
    retryAt_ = Clock::now() + settings_.retryPeriod;
    if (!failing_) {
        failing_ = true;
        notice_("Recording stopped: " + failReason_ + " (" + settings_.folder +
                "). Datagrams are not being kept; trying again every few seconds.");
    }
}

std::string Recorder::PathOf(const std::string& name) const
{
    return settings_.folder + '/' + name;
}

} // namespace recording
