#pragma once

// The narrow seam between the UDP listener and the operating system. Every call returns 0 on success or
// the errno value of its failure, so tests can make any of them fail. The listener calls it on its own
// thread, except HostName and FirstIPv4Address, which a host lookup calls on a thread of its own, at the
// same time as the others.

#include "net/Address.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace udp {

/// What the socket layer reports about itself once it has started.
struct StartupInfo {
    std::string version;
    std::string description;
    std::string systemStatus;
};

/// One received datagram: `length` is its real length, even when it did not fit into the buffer.
struct Received {
    std::size_t length = 0;
    net::Address sender;
    std::uint16_t senderPort = 0;
    /// When the kernel took it in, in microseconds since 1970-01-01 UTC; nothing when it said not.
    std::optional<std::int64_t> arrivalMicros;
    /// How many datagrams the socket had dropped for want of queue space when this one was queued, counted
    /// since the socket was made; the kernel says nothing while the count is 0.
    std::optional<std::uint32_t> drops;
};

/// What the kernel keeps of a socket's receive queue.
struct QueueState {
    /// Datagrams dropped for want of queue space since the socket was made: the count Received::drops
    /// carries, as it stands now.
    std::uint32_t drops = 0;
    /// Bytes waiting in the queue; 0 when no datagram waits.
    std::uint32_t queuedBytes = 0;
};

class SocketApi {
public:
    virtual ~SocketApi() = default;

    /// Brings the socket layer up and describes it.
    virtual int Startup(StartupInfo& info) = 0;
    /// A UDP datagram socket of `family`, by protocol number (no protocol database needed).
    virtual int OpenSocket(net::Family family, int& socket) = 0;
    /// Makes the socket non-blocking, the precondition of read notifications.
    virtual int SetNonBlocking(int socket) = 0;
    virtual int EnableBroadcast(int socket) = 0;
    /// Asks for a receive queue of `bytes`; the system may grant less.
    virtual int SetReceiveBuffer(int socket, int bytes) = 0;
    /// Has the kernel stamp each datagram with its arrival time (see Received).
    virtual int EnableArrivalTimes(int socket) = 0;
    /// Has the kernel attach the socket's drop count to each datagram (see Received).
    virtual int EnableDropCounts(int socket) = 0;
    /// Keeps out datagrams for groups that the socket did not join itself but another socket of the
    /// machine did, which a socket bound to a wildcard address otherwise hears on its port.
    virtual int RestrictToJoinedGroups(int socket, net::Family family) = 0;
    /// Binds to `port` on `address`, which may be the family's wildcard.
    virtual int Bind(int socket, const net::Address& address, std::uint16_t port) = 0;
    /// Joins the multicast group on its interface, or on the one the system routes it to.
    virtual int JoinGroup(int socket, const net::Group& group) = 0;
    /// Takes one datagram off the queue without blocking, copying at most `capacity` bytes, with its sender
    /// and what the kernel attached to it; EAGAIN or EWOULDBLOCK when none waits. An oversize datagram is
    /// discarded whole and reports its real length.
    virtual int Receive(int socket, char* buffer, std::size_t capacity, Received& received) = 0;
    /// The socket's queue as the kernel counts it now (see QueueState).
    virtual int ReadQueueState(int socket, QueueState& state) = 0;
    /// Reads and clears the error pending on the socket (0 when there is none).
    virtual int TakePendingError(int socket, int& error) = 0;
    /// Whether a datagram (or an error) waits on the socket, without waiting for one.
    virtual int PollReadable(int socket, bool& readable) = 0;
    virtual int Close(int socket) = 0;

    virtual int HostName(std::string& name) = 0;
    /// The first IPv4 address of `host` in dotted decimal, or nothing when the lookup fails.
    virtual std::optional<std::string> FirstIPv4Address(const std::string& host) = 0;
    /// The port of the UDP service called `name` in the services database, or nothing.
    virtual std::optional<std::uint16_t> UdpServicePort(const std::string& name) = 0;
};

/// The real operating system.
std::unique_ptr<SocketApi> MakePosixSocketApi();

} // namespace udp
