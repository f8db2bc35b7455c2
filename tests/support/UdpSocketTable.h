#pragma once

// The kernel's record of a UDP socket of this machine, from /proc/net/udp.

namespace load {

/// What waits in the receive queue of the socket bound to a local port and how many datagrams it
/// refused because the queue was full.
struct UdpSocketState {
    bool found = false;
    long queuedBytes = 0;
    long drops = 0;
    unsigned long inode = 0;
};
UdpSocketState UdpSocketOnPort(int port);

} // namespace load
