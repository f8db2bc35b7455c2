#pragma once

// What the soak harness measures from outside the window: the process's memory, the kernel's view of
// the window's socket, the UI thread's lateness and whether it answers at all.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start);

/// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1.
long StatusKiB(const char* field);

/// The kernel's record of the UDP socket bound to a local port: what waits in its receive queue and how
/// many datagrams it refused because the queue was full.
struct UdpSocketState {
    bool found = false;
    long queuedBytes = 0;
    long drops = 0;
    unsigned long inode = 0;
};
UdpSocketState UdpSocketOnPort(int port);

/// This process's descriptor of the UDP socket bound to `port`, or -1.
int DescriptorOfUdpPort(int port);

/// Runs the event loop until `done` holds or `timeoutMs` has passed; returns whether `done` held.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);
void RunFor(int ms);

/// A timer on the UI thread that wants to run every few milliseconds and records how late it runs: the
/// longest time the thread was kept from its event loop.
class LatenessProbe : public QObject {
public:
    explicit LatenessProbe(QObject* parent = nullptr);
    void Reset();
    double WorstMilliseconds() const { return worst_; }
    /// The lateness that all but one tick in a hundred stay under.
    double P99Milliseconds() const;
    long long Ticks() const { return ticks_; }

private:
    void Tick();

    static constexpr int kPeriodMs = 5;
    QTimer timer_;
    Clock::time_point last_{};
    double worst_ = 0;
    long long ticks_ = 0;
    std::vector<long long> histogram_; // ticks by lateness in 0.1 ms steps, the last one open-ended
};

/// A thread that keeps posting calls to the UI thread and times their answers, so a thread that never
/// comes back to its loop is noticed, which a timer on that thread cannot do. When an answer is
/// overdue by `hangMs`, or a deadline set for the shutdown passes, it prints `what` and ends the process
/// with status 3: a hung soak run must fail, not wait for ever.
class Watchdog {
public:
    Watchdog(QObject* uiObject, int hangMs);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    /// The slowest answer since the last reset, in milliseconds.
    double WorstAnswerMilliseconds() const { return worstMicroseconds_.load() / 1000.0; }
    void Reset() { worstMicroseconds_ = 0; }

    /// Stops asking (the loop is about to end) and ends the process unless Disarm comes within `ms`.
    void ExpectEndWithin(int ms, std::string what);
    void Disarm();

private:
    void Run();

    QObject* uiObject_;
    int hangMs_;
    std::atomic<long long> worstMicroseconds_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool pinging_ = true;
    Clock::time_point deadline_{};
    std::string deadlineWhat_;
    std::thread thread_;
};

/// Sends datagrams to 127.0.0.1 from a socket of its own.
class LoopbackSender {
public:
    LoopbackSender();
    ~LoopbackSender();
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    bool Send(int port, const std::string& datagram);

private:
    int socket_ = -1;
};

/// A UDP port that nothing was bound to a moment ago.
int FreeUdpPort();

} // namespace soak
