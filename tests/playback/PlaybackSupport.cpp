#include "tests/playback/PlaybackSupport.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

FakeClock::TimePoint FakeClock::Now()
{
    return TimePoint(std::chrono::microseconds(nowMicros_.load()));
}

void FakeClock::WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint until)
{
    const std::int64_t end =
        std::chrono::duration_cast<std::chrono::microseconds>(until.time_since_epoch()).count();
    {
        const std::lock_guard lock(mutex_);
        waits_.push_back(end);
    }
    if (end > nowMicros_.load())
        nowMicros_.store(end);
}

std::vector<std::int64_t> FakeClock::Waits() const
{
    const std::lock_guard lock(mutex_);
    return waits_;
}

HeldClock::TimePoint HeldClock::Now()
{
    return TimePoint(std::chrono::microseconds(nowMicros_.load()));
}

void HeldClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                          TimePoint until)
{
    if (Now() >= until)
        return;
    ++looks_;
    changed.wait_for(lock, std::chrono::milliseconds(1));
}

void HeldClock::Advance(std::chrono::microseconds by)
{
    nowMicros_.fetch_add(by.count());
}

namespace {

class Forwarding final : public playback::PaceClock {
public:
    explicit Forwarding(std::shared_ptr<playback::PaceClock> clock) : clock_(std::move(clock)) {}

    TimePoint Now() override { return clock_->Now(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint until) override
    {
        clock_->WaitUntil(lock, changed, until);
    }

private:
    std::shared_ptr<playback::PaceClock> clock_;
};

} // namespace

std::unique_ptr<playback::PaceClock> ForwardingClock(std::shared_ptr<playback::PaceClock> clock)
{
    return std::make_unique<Forwarding>(std::move(clock));
}

void ReadTally::Reset()
{
    bytes = 0;
    reads = 0;
    lowest = UINT64_MAX;
}

namespace {

class CountedBytes final : public search::RecordingBytes {
public:
    CountedBytes(std::unique_ptr<search::RecordingBytes> real, std::shared_ptr<ReadTally> tally)
        : real_(std::move(real)), tally_(std::move(tally))
    {
    }

    int ReadAt(std::uint64_t offset, char* into, std::size_t size, std::size_t& got) override
    {
        const int error = real_->ReadAt(offset, into, size, got);
        tally_->bytes += got;
        ++tally_->reads;
        std::uint64_t lowest = tally_->lowest.load();
        while (offset < lowest && !tally_->lowest.compare_exchange_weak(lowest, offset)) {
        }
        return error;
    }

private:
    std::unique_ptr<search::RecordingBytes> real_;
    std::shared_ptr<ReadTally> tally_;
};

} // namespace

search::RecordingOpener CountingOpener(std::shared_ptr<ReadTally> tally)
{
    return [tally](const std::string& path, int& error) -> std::unique_ptr<search::RecordingBytes> {
        std::unique_ptr<search::RecordingBytes> real = search::OpenRecordingBytes(path, error);
        if (!real)
            return nullptr;
        return std::make_unique<CountedBytes>(std::move(real), tally);
    };
}

RecordingWriter::RecordingWriter(std::string path) : path_(std::move(path))
{
    file_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Note(recording::HeaderNote(std::filesystem::path(path_).filename().string()));
}

RecordingWriter::~RecordingWriter()
{
    Flush();
    if (file_ >= 0)
        ::close(file_);
}

void RecordingWriter::Datagram(std::int64_t utcMicros, std::string_view bytes, std::string_view sender)
{
    held_ += feed::ArrivalLine({utcMicros, std::string(sender)});
    held_ += '\n';
    held_ += feed::EncodeEscapes(bytes);
    held_ += '\n';
    if (held_.size() > (1 << 20))
        Flush();
}

void RecordingWriter::Note(std::string_view text)
{
    held_ += feed::NoteLine(text);
    held_ += '\n';
}

void RecordingWriter::Raw(std::string_view bytes)
{
    held_ += bytes;
}

bool RecordingWriter::Flush()
{
    if (file_ < 0)
        return false;
    for (std::size_t at = 0; at < held_.size();) {
        const ssize_t wrote = ::write(file_, held_.data() + at, held_.size() - at);
        if (wrote <= 0)
            return false;
        at += std::size_t(wrote);
    }
    written_ += held_.size();
    held_.clear();
    return true;
}

std::string RecordingName(std::int64_t utcMicros)
{
    return recording::RecordingFileName(utcMicros);
}
