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

std::optional<RecordedSpacing> SpacingOfArrivals(const std::vector<std::optional<std::int64_t>>& arrivals)
{
    RecordedSpacing spacing;
    spacing.offsets.reserve(arrivals.size());
    std::optional<std::int64_t> previous;
    std::chrono::microseconds offset{0};
    for (const std::optional<std::int64_t>& arrival : arrivals) {
        if (arrival) {
            if (previous && *arrival > *previous)
                offset = std::min(offset + std::chrono::microseconds(*arrival - *previous), kFarthestOffset);
            previous = arrival;
        }
        spacing.offsets.push_back(offset);
    }
    if (!previous)
        return std::nullopt;

    const auto span = spacing.offsets.back();
    const auto steps = static_cast<std::int64_t>(spacing.offsets.size()) - 1;
    spacing.roundGap = span.count() > 0 ? span / steps : kGapWithoutSpacing;
    return spacing;
}

Pacer::Pacer(double perSecond) : period_(perSecond > 0 ? 1.0 / perSecond : 0.0), start_(Clock::now()) {}

Pacer::Pacer(const RecordedSpacing& spacing)
    : offsets_(spacing.offsets.begin(), spacing.offsets.end()),
      roundLength_(spacing.offsets.back() + spacing.roundGap), start_(Clock::now())
{
}

Pacer::Clock::duration Pacer::Offset(std::uint64_t n) const
{
    if (offsets_.empty())
        return std::chrono::duration_cast<Clock::duration>(period_ * n);
    const std::uint64_t rounds = n / offsets_.size();
    return roundLength_ * static_cast<Clock::rep>(rounds) + offsets_[n % offsets_.size()];
}

bool Pacer::WaitForNext(const std::atomic<bool>& stop)
{
    // Deadlines count from the start, not from the last send, so rounding does not add up.
    const auto due = start_ + Offset(sent_);
    ++sent_;
    if (offsets_.empty() && period_.count() == 0)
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

} // namespace sender
