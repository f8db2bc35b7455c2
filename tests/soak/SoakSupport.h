#pragma once

// What the soak harness measures from outside the window: the process's memory, the kernel's view of
// the window's socket, the UI thread's lateness and whether it answers at all.

#include "tests/support/EventLoopWaits.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/UdpSocketTable.h"
#include "tests/udp/UdpTestSupport.h"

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
using load::LatenessProbe;
using load::RunFor;
using load::RunUntil;
using load::StatusKiB;
using load::UdpSocketOnPort;
using load::UdpSocketState;
using udptest::FreeUdpPort;
using LoopbackSender = udptest::Sender;

double MillisecondsSince(Clock::time_point start);

/// This process's descriptor of the UDP socket bound to `port`, or -1.
int DescriptorOfUdpPort(int port);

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

} // namespace soak
