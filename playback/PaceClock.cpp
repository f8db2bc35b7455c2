#include "playback/PaceClock.h"

namespace playback {

namespace {

class SteadyClock final : public PaceClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint until) override
    {
        changed.wait_until(lock, until);
    }
};

} // namespace

std::unique_ptr<PaceClock> MakeSteadyClock()
{
    return std::make_unique<SteadyClock>();
}

} // namespace playback
