/*
 * Finds one line of the kernel's status text by its field name and reads the number after it.
 */
#include "tests/support/ProcessStatus.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace load {

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);) {
        // The colon keeps a name from matching a longer one.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

} // namespace load
