/*
 * Finds the process's own descriptor for a UDP port and runs the thread that judges whether the UI
 * thread is alive. That thread posts one queued call at a time, waits for its answer and rests
 * before the next. ExpectEndWithin turns it from asking to waiting for a deadline; Disarm or the
 * destructor ends it. One mutex guards the flags and the deadline, while the worst time is atomic
 * so that it can be read without the lock.
 */
#include "tests/soak/SoakSupport.h"

#include <QMetaObject>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace soak {

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int DescriptorOfUdpPort(int port)
{
    const UdpSocketState state = UdpSocketOnPort(port);
    if (!state.found)
        return -1;
    // Linux shows a socket's descriptor as a link reading "socket:[inode]", so the inode from the
    // kernel's socket table identifies it.
    const std::string wanted = "socket:[" + std::to_string(state.inode) + "]";
    DIR* descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(descriptors)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        // readlink writes no terminating NUL, so the text is built from the returned length.
        if (length > 0 && wanted == std::string(target, std::size_t(length))) {
            found = std::atoi(entry->d_name);
            break;
        }
    }
    closedir(descriptors);
    return found;
}

namespace {

constexpr auto kPingEvery = std::chrono::milliseconds(200);

[[noreturn]] void Hung(const std::string& what)
{
    std::fprintf(stderr, "soak: FAIL %s\n", what.c_str());
    std::fflush(stderr);
    // Skips destructors and exit handlers, which might wait for the very thread that hangs.
    std::_Exit(3);
}

} // namespace

Watchdog::Watchdog(QObject* uiObject, int hangMs) : uiObject_(uiObject), hangMs_(hangMs)
{
    thread_ = std::thread([this] { Run(); });
}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex, so the thread cannot check the flag, miss the wake-up and then
        // sleep on.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::ExpectEndWithin(int ms, std::string what)
{
    {
        std::lock_guard lock(mutex_);
        pinging_ = false;
        deadline_ = Clock::now() + std::chrono::milliseconds(ms);
        deadlineWhat_ = std::move(what);
    }
    wake_.notify_all();
}

void Watchdog::Disarm()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void Watchdog::Run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!pinging_) {
            // False means that the deadline passed with stop_ still unset.
            if (!wake_.wait_until(lock, deadline_, [this] { return stop_; }))
                Hung(deadlineWhat_);
            return;
        }
        // Shared with the call, which may still be queued when this object is gone; it touches nothing else.
        struct Answer {
            std::atomic<bool> given{false};
            std::atomic<long long> tookMicroseconds{0};
        };
        auto answer = std::make_shared<Answer>();
        const auto asked = Clock::now();
        QMetaObject::invokeMethod(
            uiObject_,
            [answer, asked] {
                const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked);
                answer->tookMicroseconds = took.count();
                answer->given = true;
            },
            Qt::QueuedConnection);
        const auto limit = asked + std::chrono::milliseconds(hangMs_);
        // The answer does not signal the condition, hence the 2 ms polling. Waiting also releases
        // the mutex, without which neither Disarm nor ExpectEndWithin could get in.
        while (!stop_ && pinging_ && !answer->given && Clock::now() < limit)
            wake_.wait_for(lock, std::chrono::milliseconds(2));
        if (stop_ || !pinging_)
            continue;
        if (!answer->given)
            Hung("the UI thread did not answer a queued call for " + std::to_string(hangMs_) + " ms");
        worstMicroseconds_ = std::max(worstMicroseconds_.load(), answer->tookMicroseconds.load());
        wake_.wait_for(lock, kPingEvery, [this] { return stop_ || !pinging_; });
    }
}

} // namespace soak
