#include "recorder/Reader.h"

#include "feed/FeedRecordLines.h"
#include "recording/Recorder.h"
#include "recording/RecorderPresence.h"

#include <linux/sock_diag.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace recorder {

namespace {

// How often, at most, the socket is asked for its own count of drops while datagrams keep coming.
constexpr std::chrono::milliseconds kSocketDropsPeriod{100};
// Batches taken in one go before the thread comes round, so a flood never keeps it from its rounds.
constexpr int kBatchesARound = 64;

// Failures of a read that the next read may not have: the thread says them and goes on.
bool Passing(int error)
{
    return error == ECONNREFUSED || error == ENOBUFS || error == ENOMEM || error == EHOSTUNREACH ||
           error == ENETUNREACH;
}

struct QueueState {
    std::uint32_t drops = 0;
    std::uint32_t queuedBytes = 0;
};

bool ReadQueueState(int socket, QueueState& state)
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    // A kernel older than the drops figure answers with fewer.
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0 ||
        size < (SK_MEMINFO_DROPS + 1) * sizeof memory[0])
        return false;
    state.drops = memory[SK_MEMINFO_DROPS];
    state.queuedBytes = memory[SK_MEMINFO_RMEM_ALLOC];
    return true;
}

} // namespace

Reader::Reader(int socket, recording::Recorder& recording, recording::RecorderPresence& presence,
               std::uint32_t drops)
    : socket_(socket), recording_(recording), presence_(presence), wake_(::eventfd(0, EFD_CLOEXEC)),
      drops_(drops), lastArrival_(feed::NowUtcMicros()), lastRound_(Clock::now().time_since_epoch().count())
{
    thread_ = std::thread(&Reader::Run, this);
}

Reader::~Reader()
{
    Stop();
    if (wake_ >= 0)
        ::close(wake_);
}

void Reader::AwaitReading()
{
    std::unique_lock lock(mutex_);
    beganChanged_.wait(lock, [this] { return began_; });
}

void Reader::Stop()
{
    if (!thread_.joinable())
        return;
    const std::uint64_t one = 1;
    static_cast<void>(::write(wake_, &one, sizeof one));
    thread_.join();
}

Reader::Clock::time_point Reader::LastRound() const
{
    return Clock::time_point(Clock::duration(lastRound_.load(std::memory_order_relaxed)));
}

std::string Reader::Failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void Reader::Run()
{
    // Named, so a profile or a benchmark tells its share from the writer's.
    pthread_setname_np(pthread_self(), "reader");
    {
        const std::lock_guard lock(mutex_);
        began_ = true;
    }
    beganChanged_.notify_all();
    for (;;) {
        lastRound_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        pollfd watched[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(watched, 2, int(Round.count()));
        if (ready < 0 && errno != EINTR) {
            const std::lock_guard lock(mutex_);
            failure_ = std::string("cannot wait for the socket: ") + std::strerror(errno);
            break;
        }
        if (ready > 0 && watched[1].revents != 0)
            break;
        if (ready > 0 && watched[0].revents != 0 && !TakeWaiting())
            break;
        TakeSocketDrops(false);
        StoreCounts();
    }
    TakeSocketDrops(true);
    StoreCounts();
    reading_.store(false);
}

bool Reader::TakeWaiting()
{
    for (int batch = 0; batch < kBatchesARound; ++batch) {
        // Stored before the datagrams leave the socket, so a kill never finds fewer than were taken.
        presence_.StoreRead(taken_ + BatchReceiver::Batch);
        const int taken = receiver_.Receive(socket_);
        if (taken < 0) {
            presence_.StoreRead(taken_);
            const int error = -taken;
            int pending = 0;
            socklen_t size = sizeof pending;
            static_cast<void>(::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &pending, &size));
            const std::string line = std::string("the socket failed: ") + std::strerror(error);
            if (Passing(error)) {
                std::fprintf(stderr, "dravik-recorder: %s; reading on\n", line.c_str());
                return true;
            }
            const std::lock_guard lock(mutex_);
            failure_ = line;
            return false;
        }
        std::uint32_t drops = drops_.load(std::memory_order_relaxed);
        std::uint64_t tooLong = 0;
        for (std::size_t i = 0; i < std::size_t(taken); ++i) {
            const BatchReceiver::Datagram& datagram = receiver_.At(i);
            // The count only grows; a datagram without one was queued before the first drop.
            if (datagram.drops && *datagram.drops > drops) {
                drops = *datagram.drops;
                HandDrops(drops);
            }
            if (datagram.tooLong) {
                ++tooLong;
                continue;
            }
            const std::int64_t arrival =
                datagram.arrivalMicros ? *datagram.arrivalMicros : feed::NowUtcMicros();
            recording_.Record(arrival, datagram.sender, datagram.bytes);
            lastArrival_.store(arrival, std::memory_order_relaxed);
        }
        taken_ += std::uint64_t(taken);
        read_.store(taken_, std::memory_order_relaxed);
        if (tooLong > 0)
            tooLong_.fetch_add(tooLong, std::memory_order_relaxed);
        StoreCounts();
        if (std::size_t(taken) < BatchReceiver::Batch)
            return true;
    }
    return true;
}

void Reader::TakeSocketDrops(bool atEnd)
{
    const Clock::time_point now = Clock::now();
    if (!atEnd && now < socketDropsAt_)
        return;
    socketDropsAt_ = now + kSocketDropsPeriod;
    QueueState queue;
    if (!ReadQueueState(socket_, queue))
        return;
    // A datagram still queued may have come before the drops, and would read as after them.
    if ((atEnd || queue.queuedBytes == 0) && queue.drops > drops_.load(std::memory_order_relaxed))
        HandDrops(queue.drops);
}

void Reader::HandDrops(std::uint32_t drops)
{
    drops_.store(drops, std::memory_order_relaxed);
    recording_.NoteSystemDrops(drops);
}

void Reader::StoreCounts()
{
    presence_.StoreRead(taken_);
    presence_.StoreSettled(recording_.Kept() + tooLong_.load(std::memory_order_relaxed));
    presence_.StoreSystemDrops(drops_.load(std::memory_order_relaxed));
}

} // namespace recorder
