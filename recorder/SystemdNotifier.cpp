#include "recorder/SystemdNotifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace recorder {

SystemdNotifier::SystemdNotifier()
{
    std::uint64_t usec = 0;
    if (::sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
        watchdog_ = std::chrono::microseconds(usec);
}

void SystemdNotifier::Ready(const std::string& status)
{
    Tell("READY=1\nSTATUS=" + status);
}

void SystemdNotifier::Status(const std::string& status)
{
    Tell("STATUS=" + status);
}

void SystemdNotifier::Watchdog()
{
    Tell("WATCHDOG=1");
}

void SystemdNotifier::Stopping(const std::string& status)
{
    Tell("STOPPING=1\nSTATUS=" + status);
}

void SystemdNotifier::Tell(const std::string& state)
{
    // Nobody listening is no failure: the recorder was started by hand.
    static_cast<void>(::sd_notify(0, state.c_str()));
}

} // namespace recorder
