#pragma once

// Spaces the datagrams of a run evenly on the steady clock.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace feed {

class Pacer {
public:
    /// `perSecond` 0 never waits.
    explicit Pacer(double perSecond);

    /// Waits until the next datagram is due; false when `stop` was raised meanwhile.
    bool WaitForNext(const std::atomic<bool>& stop);

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::duration<double> period_;
    Clock::time_point start_;
    std::uint64_t sent_ = 0;
};

} // namespace feed
