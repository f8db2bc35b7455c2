#include "recording/FileSyncer.h"

#include <algorithm>
#include <pthread.h>
#include <utility>

namespace recording {

FileSyncer::FileSyncer(Disk& disk) : disk_(disk), thread_(&FileSyncer::Run, this) {}

FileSyncer::~FileSyncer()
{
    Finish();
}

void FileSyncer::Sync(int file, const std::string& name)
{
    {
        const std::lock_guard lock(mutex_);
        // Every job waiting has yet to begin: a sync of the file among them covers what is written now.
        if (std::any_of(jobs_.begin(), jobs_.end(),
                        [&](const Job& job) { return job.file == file && job.sync; }))
            return;
        jobs_.push_back({file, name, {}, true, false, false});
    }
    wake_.notify_one();
}

void FileSyncer::Close(int file, const std::string& name, const std::string& path, bool sync, bool remove)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({file, name, path, sync, true, remove});
        closing_.push_back(name);
    }
    wake_.notify_one();
}

void FileSyncer::AwaitDone()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void FileSyncer::Finish()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

std::vector<FileSyncer::Failure> FileSyncer::TakeFailures()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

std::vector<std::string> FileSyncer::Closing()
{
    const std::lock_guard lock(mutex_);
    return closing_;
}

std::optional<FileSyncer::Clock::time_point> FileSyncer::BusySince() const
{
    const Clock::rep since = busySince_.load(std::memory_order_relaxed);
    if (since == kIdle)
        return std::nullopt;
    return Clock::time_point(Clock::duration(since));
}

void FileSyncer::Run()
{
    pthread_setname_np(pthread_self(), "recorder-sync");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        const Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        const int error = Do(job);
        lock.lock();
        busy_ = false;
        if (error != 0)
            failures_.push_back({job.name, error});
        if (const auto closed = std::find(closing_.begin(), closing_.end(), job.name);
            job.close && closed != closing_.end())
            closing_.erase(closed);
        done_.notify_all();
    }
}

int FileSyncer::Do(const Job& job)
{
    busySince_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    const int error = job.sync ? disk_.Sync(job.file) : 0;
    if (job.close) {
        static_cast<void>(disk_.Close(job.file));
        if (job.remove)
            static_cast<void>(disk_.Remove(job.path));
    }
    busySince_.store(kIdle, std::memory_order_relaxed);
    return error;
}

} // namespace recording
