#pragma once

// The clock that paces a playback, behind a seam so tests can see every wait the player makes and take
// no time for it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace playback {

class PaceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~PaceClock() = default;

    virtual TimePoint Now() = 0;
    /// Waits with `lock` until `until` passes or `changed` is notified, whichever comes first; may return
    /// early, so the caller looks again.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                           TimePoint until) = 0;
};

/// The steady clock, waiting for real.
std::unique_ptr<PaceClock> MakeSteadyClock();

} // namespace playback
