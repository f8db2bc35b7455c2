#include "follow/Follower.h"

#include "follow/RecordingTail.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <utility>

namespace follow {

namespace {

// What one read of the followed file takes, so that the taker is woken while a long backlog is read.
constexpr std::size_t kReadBytes = 256 * 1024;

std::size_t Weight(const FollowedRecord& record)
{
    return sizeof(FollowedRecord) + record.bytes.size() + record.file.size() +
           (record.arrival ? record.arrival->sender.size() : 0);
}

} // namespace

Follower::Follower(FollowerSettings settings, Wake wake, std::unique_ptr<FolderWatch> watch,
                   std::unique_ptr<recording::Disk> disk)
    : settings_(std::move(settings)), wake_(std::move(wake)), watch_(std::move(watch)),
      disk_(std::move(disk)), thread_(&Follower::Run, this)
{
}

Follower::~Follower()
{
    Stop();
    thread_.join();
}

void Follower::Stop()
{
    stop_ = true;
    watch_->Interrupt();
}

bool Follower::AwaitStopped(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return stoppedChanged_.wait_until(lock, deadline, [this] { return stopped_; });
}

bool Follower::Stopped()
{
    const std::lock_guard lock(mutex_);
    return stopped_;
}

bool Follower::Take(std::vector<FollowedRecord>& into, std::size_t most)
{
    bool more = false;
    bool unblock = false;
    {
        const std::lock_guard lock(mutex_);
        const std::size_t count = std::min(most, ready_.size());
        for (std::size_t i = 0; i < count; ++i) {
            readyBytes_ -= Weight(ready_.front());
            into.push_back(std::move(ready_.front()));
            ready_.pop_front();
        }
        more = !ready_.empty();
        woken_ = more;
        unblock = blocked_ && readyBytes_ < settings_.readyBytes;
        if (unblock)
            blocked_ = false;
    }
    if (unblock)
        watch_->Interrupt();
    return more;
}

void Follower::Run()
{
    pthread_setname_np(pthread_self(), "follower");
    Follow();
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stoppedChanged_.notify_all();
}

void Follower::Follow()
{
    std::vector<FolderChange> changes;
    bool look = true;
    bool checkHeld = false;
    // The file found let go of; it ends once read to the end after that.
    std::string letGo;
    while (!stop_) {
        if (!watching_ && StartWatching())
            look = true;
        if (look) {
            look = false;
            Look();
        }
        bool more = false;
        if (tail_ && !Full()) {
            if (!ReadFollowed(more)) {
                CloseFollowed();
                look = true;
                continue;
            }
            if (!more && !letGo.empty() && letGo == followed_) {
                letGo.clear();
                EndFollowed();
                look = true;
                continue;
            }
            // A writer that let go of its file without a closing note ended (killed, or gone with the
            // system); what it wrote is read to the end first, once more after finding it let go of, as
            // the writer may have written just before.
            if (checkHeld && !more) {
                checkHeld = false;
                if (!IsHeld(followed_)) {
                    letGo = followed_;
                    continue;
                }
            }
        }
        changes.clear();
        watch_->Wait(more ? std::chrono::milliseconds(0) : settings_.lookPeriod, changes);
        if (changes.empty() && !more) {
            look = true;
            checkHeld = true;
        }
        for (const FolderChange& change : changes) {
            const bool followedFile = tail_ && change.name == followed_;
            const bool newer = !tail_ || change.name > followed_;
            switch (change.kind) {
            case FolderChange::Kind::Lost:
                watching_ = false;
                look = true;
                break;
            case FolderChange::Kind::Written:
            case FolderChange::Kind::Created:
                look = look || (!followedFile && newer && recording::IsRecordingFileName(change.name));
                break;
            case FolderChange::Kind::Closed:
            case FolderChange::Kind::Removed:
                checkHeld = checkHeld || followedFile;
                break;
            }
        }
    }
}

bool Follower::StartWatching()
{
    if (const int error = disk_->MakeFolder(settings_.folder); error != 0) {
        Trouble(settings_.folder + " cannot be made: " + std::strerror(error));
        return false;
    }
    if (const int error = watch_->Watch(settings_.folder); error != 0) {
        Trouble(settings_.folder + " cannot be watched: " + std::strerror(error) +
                "; it is looked at from time to time instead");
        return false;
    }
    watching_ = true;
    return true;
}

void Follower::Look()
{
    std::vector<recording::FileEntry> files;
    if (const int error = disk_->List(settings_.folder, files); error != 0) {
        Trouble(settings_.folder + " cannot be read: " + std::strerror(error));
        watching_ = false;
        return;
    }
    if (!trouble_.empty() && watching_)
        trouble_.clear();
    std::vector<std::string> names;
    for (const recording::FileEntry& file : files)
        if (recording::IsRecordingFileName(file.name))
            names.push_back(file.name);
    std::sort(names.begin(), names.end());
    if (std::exchange(firstLook_, false))
        before_.insert(names.begin(), names.end());
    // Names sort by age: the newest being written is the first held from the end.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (tail_ && *name <= followed_)
            return;
        if (!closed_.contains(*name) && IsHeld(*name)) {
            Switch(*name);
            return;
        }
    }
    if (!tail_ && !std::exchange(waitingSaid_, true))
        Say(FollowedRecord::Kind::Waiting);
}

void Follower::Switch(const std::string& name)
{
    if (tail_)
        EndFollowed();
    // A recording begun since following began, after the last one followed, is read whole: it is the
    // next file of a rotation, or a writer that started later. Of any other, only what comes now.
    const bool whole = !before_.contains(name) && (lastFollowed_.empty() || name > lastFollowed_);
    auto tail = std::make_unique<RecordingTail>();
    if (!tail->Open(PathOf(name), whole ? RecordingTail::Start::Beginning : RecordingTail::Start::End))
        return;
    tail_ = std::move(tail);
    headerDue_ = whole;
    followed_ = name;
    lastFollowed_ = std::max(lastFollowed_, name);
    waitingSaid_ = false;
    FollowedRecord file;
    file.kind = FollowedRecord::Kind::File;
    file.file = name;
    read_.push_back(std::move(file));
    Push(read_);
}

bool Follower::ReadFollowed(bool& more)
{
    bool ended = false;
    const RecordingTail::Read read = tail_->ReadOn(kReadBytes, [this, &ended](feed::FeedRecord&& record) {
        if (std::exchange(headerDue_, false) && record.kind == feed::FeedRecord::Kind::Note)
            return;
        FollowedRecord followed;
        followed.bytes = std::move(record.bytes);
        switch (record.kind) {
        case feed::FeedRecord::Kind::Datagram:
            followed.kind = FollowedRecord::Kind::Datagram;
            followed.arrival = std::move(record.arrival);
            break;
        case feed::FeedRecord::Kind::Note:
            followed.kind = FollowedRecord::Kind::Note;
            ended = ended || recording::IsClosingLine(feed::NoteLine(followed.bytes));
            break;
        case feed::FeedRecord::Kind::Damaged:
        case feed::FeedRecord::Kind::Torn:
            // What the reader says of it counts lines from where following began, not the file's.
            followed.kind = FollowedRecord::Kind::Skipped;
            followed.bytes.clear();
            followed.file = followed_;
            break;
        }
        read_.push_back(std::move(followed));
    });
    Push(read_);
    more = read == RecordingTail::Read::More;
    return !ended && read != RecordingTail::Read::Failed;
}

void Follower::EndFollowed()
{
    bool more = true;
    while (more && !stop_) {
        if (!ReadFollowed(more)) {
            CloseFollowed();
            return;
        }
    }
    tail_.reset();
    followed_.clear();
}

void Follower::CloseFollowed()
{
    closed_.insert(followed_);
    tail_.reset();
    followed_.clear();
}

bool Follower::IsHeld(const std::string& name)
{
    bool held = false;
    return disk_->Held(PathOf(name), held) == 0 && held;
}

bool Follower::Full()
{
    const std::lock_guard lock(mutex_);
    blocked_ = readyBytes_ >= settings_.readyBytes;
    return blocked_;
}

void Follower::Push(std::vector<FollowedRecord>& records)
{
    if (records.empty())
        return;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        for (FollowedRecord& record : records) {
            readyBytes_ += Weight(record);
            ready_.push_back(std::move(record));
        }
        wake = !stop_ && !std::exchange(woken_, true);
    }
    records.clear();
    if (wake)
        wake_();
}

void Follower::Say(FollowedRecord::Kind kind, std::string text)
{
    FollowedRecord record;
    record.kind = kind;
    record.bytes = std::move(text);
    read_.push_back(std::move(record));
    Push(read_);
}

void Follower::Trouble(const std::string& text)
{
    if (text == trouble_)
        return;
    trouble_ = text;
    waitingSaid_ = false;
    Say(FollowedRecord::Kind::Trouble, text);
}

std::string Follower::PathOf(const std::string& name) const
{
    return settings_.folder + '/' + name;
}

} // namespace follow
