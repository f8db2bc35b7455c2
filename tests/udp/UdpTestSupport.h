#pragma once

// Helpers shared by the listener tests: loopback ports and senders, a recorder of the listener's
// events, a socket layer whose calls can be made to fail, and a recorded listener over either.

#include "platform/udp/Address.h"
#include "platform/udp/SocketApi.h"
#include "platform/udp/TUDPServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace udptest {

/// A UDP port that was free a moment ago, found by binding a probe to port 0.
std::uint16_t FreeUdpPort();

/// Whether a new socket can bind `port` on 0.0.0.0, i.e. nobody holds it.
bool PortIsFree(std::uint16_t port);

/// The local host's first IPv4 address as this machine resolves its own name; empty where the name
/// does not resolve (a minimal machine without an entry for itself).
std::string ResolvedHostAddress();

/// Whether this machine has the IPv6 loopback address ::1 to bind.
bool HasIPv6Loopback();

/// 127.0.0.1 or ::1.
udp::Address Loopback(udp::Family family);

/// An address the test writes as a literal; an empty Address (0.0.0.0) for text that is none.
udp::Address AddressOf(const std::string& text);

/// A plain POSIX socket of one family, bound to a port of its own, that sends datagrams.
class Sender {
public:
    explicit Sender(udp::Family family = udp::Family::IPv4);
    /// Sends from `local` rather than the address the system picks for each datagram.
    explicit Sender(const udp::Address& local);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    /// Sends one datagram to 127.0.0.1; false when the system refused it.
    bool Send(std::uint16_t port, std::string_view bytes);
    /// Sends one datagram to `to`, which must be of the sender's family; false when the system refused it.
    bool SendTo(const udp::Address& to, std::uint16_t port, std::string_view bytes);
    /// Sends multicast out of the interface `index` rather than the one the system routes the group to.
    bool SetMulticastInterface(std::uint32_t index);
    /// The port the datagrams come from.
    std::uint16_t LocalPort() const { return localPort_; }

private:
    udp::Family family_;
    int socket_ = -1;
    std::uint16_t localPort_ = 0;
};

/// A socket bound to a port on 0.0.0.0 for as long as it lives.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool Holds() const { return socket_ >= 0; }

private:
    int socket_ = -1;
};

struct ErrorEvent {
    int code;
    std::string text;
};

/// Wires a listener's events: every OnData reads one datagram and keeps it, every OnError is kept.
struct Recorder {
    /// The bytes of every read, and every read whole.
    std::vector<std::string> datagrams;
    std::vector<udp::Datagram> reads;
    std::vector<ErrorEvent> errors;

    void Attach(udp::TUDPServer& server);
};

enum class Call {
    Startup,
    OpenSocket,
    SetNonBlocking,
    EnableBroadcast,
    SetReceiveBuffer,
    EnableArrivalTimes,
    EnableDropCounts,
    RestrictToJoinedGroups,
    Bind,
    JoinGroup,
    Receive,
    TakePendingError,
    Close,
    HostName,
};

/// What a FaultyApi is told to do and what it saw; shared with the test that owns the listener.
struct Faults {
    struct Failure {
        int error;
        int remaining;
        /// Calls that still succeed before the failures begin.
        int passes = 0;
    };
    std::map<Call, Failure> failures;
    /// Calls that throw instead, and how many more times.
    std::map<Call, int> throws;
    std::map<Call, int> calls;
    /// Delivered once as the socket's pending error.
    int pendingError = 0;
    /// Service names answered before the services database is asked.
    std::map<std::string, std::uint16_t> services;
    bool addressLookupFails = false;
    /// Records the port and succeeds without binding, for ports a test may not really take.
    bool bindRecordsOnly = false;
    std::vector<std::uint16_t> boundPorts;
    std::vector<udp::Address> boundAddresses;
    std::vector<udp::Family> openedFamilies;
    /// Records the group and succeeds without joining, for tests that must not join outside a namespace.
    bool joinRecordsOnly = false;
    std::vector<udp::Group> joinedGroups;
    /// The receive queue size asked of the system instead of the listener's.
    std::optional<int> receiveBufferBytes;

    /// Makes `times` calls of `call` fail with `error`, without reaching the system, once `passes` more
    /// have succeeded.
    void Fail(Call call, int error, int times = 1, int passes = 0)
    {
        failures[call] = {error, times, passes};
    }
    /// Makes the next `times` calls of `call` throw std::bad_alloc, without reaching the system.
    void Throw(Call call, int times = 1) { throws[call] = times; }
    int Count(Call call) const;
};

/// The real socket layer, except for the failures and answers that Faults dictates.
std::unique_ptr<udp::SocketApi> MakeFaultyApi(std::shared_ptr<Faults> faults);

/// A listener with its events recorded and a port that was free when it was made; over the real socket
/// layer, or over a FaultyApi when `faults` is given. The server is held by pointer so a test can destroy it.
struct Listener {
    explicit Listener(std::shared_ptr<Faults> injected = nullptr);

    std::shared_ptr<Faults> faults;
    std::uint16_t port = FreeUdpPort();
    Recorder recorder;
    std::unique_ptr<udp::TUDPServer> server;

    /// Sets the port text, this listener's port in decimal unless given, opens, and tells the state reached.
    udp::TSocketState Open();
    udp::TSocketState Open(const std::string& portText);
};

} // namespace udptest
