#pragma once

// Spaces the datagrams of a run on the steady clock: evenly, or as a recording spaced them, taken one
// datagram at a time as the recording is read.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace sender {

/// The spacing of a recording's datagrams for rounds that replay them: each one as long after the one
/// before as it arrived after it. One without an arrival time, or one that arrived "before" the one
/// before (a clock set back while recording), goes right after the one before. Rounds are the round's
/// mean spacing apart, or a second when its datagrams had no spacing between them.
class RecordedSpacing {
public:
    /// How long after the run's start the next datagram, which arrived at `arrival` (microseconds since
    /// 1970 in UTC) when it is known, is due.
    std::chrono::microseconds Next(std::optional<std::int64_t> arrival);
    /// The datagrams from here on are the next round.
    void NewRound();

private:
    std::chrono::microseconds roundStart_{0};
    /// The round's latest datagram, from the round's start.
    std::chrono::microseconds offset_{0};
    std::optional<std::int64_t> previous_;
    std::uint64_t inRound_ = 0;
};

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    /// Evenly spaced; `perSecond` 0 never waits.
    explicit Pacer(double perSecond);
    /// Spaced as the datagrams arrived, by RecordedSpacing.
    static Pacer Recorded();

    /// Evenly spaced: how long after the start datagram `n` (from 0) is due, unless a stall moved the
    /// schedule on.
    Clock::duration Offset(std::uint64_t n) const;

    /// Waits until the next datagram is due; `arrival` is its arrival time, when the pacer follows a
    /// recording and it has one. False when `stop` was raised meanwhile.
    bool WaitForNext(const std::atomic<bool>& stop, std::optional<std::int64_t> arrival = std::nullopt);
    /// Following a recording, the datagrams from here on are its next round.
    void NewRound();

private:
    Pacer() = default;

    std::chrono::duration<double> period_{0.0};
    std::optional<RecordedSpacing> recorded_;
    Clock::time_point start_ = Clock::now();
    std::uint64_t sent_ = 0;
};

} // namespace sender
