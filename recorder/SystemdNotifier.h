#pragma once

// The recorder's word to systemd (sd_notify): READY=1 once it reads, STATUS= with its counts, WATCHDOG=1
// while it is healthy, STOPPING=1 as it ends. Started by hand, without NOTIFY_SOCKET, it says nothing.
// A word waits for room in the socket it goes to, which systemd reads as the words come.

#include <chrono>
#include <optional>
#include <string>

namespace recorder {

class SystemdNotifier {
public:
    SystemdNotifier();

    /// How often systemd wants WATCHDOG=1 at the latest (WatchdogSec=); nothing when it does not.
    std::optional<std::chrono::microseconds> WatchdogPeriod() const { return watchdog_; }

    void Ready(const std::string& status);
    void Status(const std::string& status);
    void Watchdog();
    void Stopping(const std::string& status);

private:
    void Tell(const std::string& state);

    std::optional<std::chrono::microseconds> watchdog_;
};

} // namespace recorder
