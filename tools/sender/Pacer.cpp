#include "tools/sender/Pacer.h"

#include <algorithm>
#include <thread>

namespace sender {

namespace {

// A short slice keeps Ctrl-C prompt at slow rates and across long quiet spells of a recording.
constexpr std::chrono::milliseconds kStopCheck{50};
// After a stall longer than this the schedule moves on instead of sending the backlog in a burst.
constexpr std::chrono::milliseconds kMaxBacklog{250};
// Arrival times hold any year from 0 to 9999; a schedule stops growing here, far beyond any wait
// anyone sits through, so the steady clock's nanoseconds cannot overflow.
constexpr std::chrono::microseconds kFarthestOffset = std::chrono::hours(24 * 365 * 100);
constexpr std::chrono::microseconds kGapWithoutSpacing = std::chrono::seconds(1);

} // namespace

std::chrono::microseconds RecordedSpacing::Next(std::optional<std::int64_t> arrival)
{
    if (arrival) {
        if (previous_ && *arrival > *previous_)
            offset_ = std::min(offset_ + std::chrono::microseconds(*arrival - *previous_), kFarthestOffset);
        previous_ = arrival;
    }
    ++inRound_;
    return std::min(roundStart_ + offset_, kFarthestOffset);
}

void RecordedSpacing::NewRound()
{
    const std::chrono::microseconds gap = inRound_ > 1 && offset_.count() > 0
                                              ? offset_ / static_cast<std::int64_t>(inRound_ - 1)
                                              : kGapWithoutSpacing;
    roundStart_ = std::min(roundStart_ + offset_ + gap, kFarthestOffset);
    offset_ = std::chrono::microseconds(0);
    previous_.reset();
    inRound_ = 0;
}

Pacer::Pacer(double perSecond) : period_(perSecond > 0 ? 1.0 / perSecond : 0.0) {}

Pacer Pacer::Recorded()
{
    Pacer pacer;
    pacer.recorded_.emplace();
    return pacer;
}

Pacer::Clock::duration Pacer::Offset(std::uint64_t n) const
{
    return std::chrono::duration_cast<Clock::duration>(period_ * n);
}

bool Pacer::WaitForNext(const std::atomic<bool>& stop, std::optional<std::int64_t> arrival)
{
    // Deadlines count from the start, not from the last send, so rounding does not add up.
    const auto due = start_ + (recorded_ ? Clock::duration(recorded_->Next(arrival)) : Offset(sent_));
    ++sent_;
    if (!recorded_ && period_.count() == 0)
        return !stop;

    auto now = Clock::now();
    if (now - due > kMaxBacklog)
        start_ += now - due;
    while (now < due) {
        if (stop)
            return false;
        // To the deadline itself, not for a length: a wake-up that came late does not delay the next.
        std::this_thread::sleep_until(std::min<Clock::time_point>(due, now + kStopCheck));
        now = Clock::now();
    }
    return !stop;
}

void Pacer::NewRound()
{
    if (recorded_)
        recorded_->NewRound();
}

} // namespace sender
