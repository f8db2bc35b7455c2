#pragma once

// What the recorder tells systemd of itself: its STATUS= line, and whether it is healthy enough to tell
// WATCHDOG=1.
//
// Healthy means both of its threads are moving: the reading thread came round within ReaderPatience (it
// comes round at least every Reader::Round, datagrams or none, and never waits on a disk), and the
// writing thread within WriterPatience (it comes round at least once a flush period, and after every
// write and sync: a disk that takes longer than that over one call has stopped answering). A slow disk
// that still takes writes is healthy: what it cannot keep up with is counted and noted. An unhealthy
// recorder stops telling WATCHDOG=1, and systemd ends and restarts it once WatchdogSec= has passed.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace recorder {

constexpr std::chrono::seconds ReaderPatience{10};
constexpr std::chrono::seconds WriterPatience{20};

struct Health {
    std::chrono::steady_clock::time_point now;
    std::chrono::steady_clock::time_point readerRound;
    std::chrono::steady_clock::time_point writerMoved;
    bool reading = true;
};

/// Why the recorder is not healthy; empty when it is.
std::string Unhealthy(const Health& health);

struct StatusFigures {
    /// "[::]:5555 (systemd's socket)".
    std::string listening;
    std::uint64_t kept = 0;
    std::uint64_t notKept = 0;
    /// Dropped by the system since the recorder began.
    std::uint64_t systemDrops = 0;
    std::uint64_t tooLong = 0;
    /// How long no datagram has come, once it is at least the silence asked to be noted.
    std::optional<std::chrono::seconds> silentFor;
    /// Unhealthy's answer.
    std::string trouble;
};

/// "Recording [::]:5555 (systemd's socket): 1200 datagrams kept, 0 not kept, 3 dropped by the system".
std::string StatusText(const StatusFigures& figures);

} // namespace recorder
