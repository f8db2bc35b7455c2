#include "tools/feed/Pacer.h"

#include <algorithm>
#include <thread>

namespace feed {

namespace {

// A short slice keeps Ctrl-C prompt at slow rates.
constexpr std::chrono::milliseconds kStopCheck{50};
// After a stall longer than this the schedule moves on instead of sending the backlog in a burst.
constexpr std::chrono::milliseconds kMaxBacklog{250};

} // namespace

Pacer::Pacer(double perSecond) : period_(perSecond > 0 ? 1.0 / perSecond : 0.0), start_(Clock::now()) {}

bool Pacer::WaitForNext(const std::atomic<bool>& stop)
{
    // Deadlines count from the start, not from the last send, so rounding does not add up.
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(period_ * sent_);
    ++sent_;
    if (period_.count() == 0)
        return !stop;

    auto now = Clock::now();
    if (now - due > kMaxBacklog)
        start_ += now - due;
    while (now < due) {
        if (stop)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kStopCheck));
        now = Clock::now();
    }
    return !stop;
}

} // namespace feed
