#pragma once

// Spaces the datagrams of a run on the steady clock: evenly, or as a recording spaced them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace sender {

/// The spacing of a recording's datagrams, for rounds that replay them.
struct RecordedSpacing {
    /// One per datagram: how long after the round's start it is due; never decreasing.
    std::vector<std::chrono::microseconds> offsets;
    /// From a round's last datagram to the next round's first.
    std::chrono::microseconds roundGap{0};
};

/// The spacing of datagrams that arrived at `arrivals` (microseconds since 1970 in UTC): each one as
/// long after the one before as it arrived after it. One without an arrival time, or one that arrived
/// "before" the one before (a clock set back while recording), goes right after the one before. Rounds
/// are the mean spacing apart, or a second when the datagrams have no spacing between them. Nothing
/// when no datagram has an arrival time.
std::optional<RecordedSpacing> SpacingOfArrivals(const std::vector<std::optional<std::int64_t>>& arrivals);

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    /// Evenly spaced; `perSecond` 0 never waits.
    explicit Pacer(double perSecond);
    /// Round after round of `spacing.offsets`, which must not be empty.
    explicit Pacer(const RecordedSpacing& spacing);

    /// How long after the start datagram `n` (from 0) is due, unless a stall moved the schedule on.
    Clock::duration Offset(std::uint64_t n) const;

    /// Waits until the next datagram is due; false when `stop` was raised meanwhile.
    bool WaitForNext(const std::atomic<bool>& stop);

private:
    std::chrono::duration<double> period_{0.0};
    std::vector<Clock::duration> offsets_; ///< empty when evenly spaced
    Clock::duration roundLength_{0};
    Clock::time_point start_;
    std::uint64_t sent_ = 0;
};

} // namespace sender
