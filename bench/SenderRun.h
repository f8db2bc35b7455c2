#pragma once

// The sender as the plain-C++ benchmarks start it: where it is, and what its summary line says. Plain
// C++, so the plain receive loop can use it without the window's libraries.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace bench {

/// $DRAVIK_FEED, or the sender of the build the benchmark belongs to.
inline std::string DefaultFeed()
{
    if (const char* path = std::getenv("DRAVIK_FEED"); path != nullptr && *path != '\0')
        return path;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / ".." / "tools" / "sender" / "dravik-feed").string();
}

/// The sender's summary: "... N datagrams sent (B bytes), F failed, to HOST:PORT in S s ...".
inline bool ParseSummary(const std::string& said, std::uint64_t& sent, double& seconds)
{
    const auto sentAt = said.find(" datagrams sent (");
    if (sentAt == std::string::npos || sentAt == 0)
        return false;
    const auto before = said.find_last_not_of("0123456789", sentAt - 1);
    const auto digits = before == std::string::npos ? 0 : before + 1;
    if (digits == sentAt)
        return false;
    sent = std::strtoull(said.c_str() + digits, nullptr, 10);
    const auto inAt = said.rfind(" in ");
    if (inAt == std::string::npos || inAt < sentAt)
        return false;
    const char* number = said.c_str() + inAt + 4;
    char* end = nullptr;
    seconds = std::strtod(number, &end);
    return end != number && std::strncmp(end, " s", 2) == 0;
}

} // namespace bench
