#include "tests/support/UdpSocketTable.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace load {

UdpSocketState UdpSocketOnPort(int port)
{
    UdpSocketState state;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        // slot, local address, remote address, state, tx_queue:rx_queue, ... and the drops last.
        std::istringstream fields(line);
        std::string slot, address, remote, st, queues;
        fields >> slot >> address >> remote >> st >> queues;
        if (address.size() < 5 || address.compare(address.size() - 5, 5, local) != 0)
            continue;
        state.found = true;
        const auto colon = queues.find(':');
        if (colon != std::string::npos)
            state.queuedBytes = std::strtol(queues.c_str() + colon + 1, nullptr, 16);
        // Then tr:when, retrnsmt, uid, timeout, inode, ref, pointer and the drops last.
        std::vector<std::string> rest;
        for (std::string field; fields >> field;)
            rest.push_back(field);
        if (rest.size() >= 5)
            state.inode = std::strtoul(rest[4].c_str(), nullptr, 10);
        if (!rest.empty())
            state.drops = std::strtol(rest.back().c_str(), nullptr, 10);
        break;
    }
    return state;
}

} // namespace load
