#pragma once

// Helpers shared by the listener tests: loopback ports and senders, a recorder of the listener's
// signals, a socket layer whose calls can be made to fail or hang, and a recorded listener over either.

#include "net/Address.h"
#include "platform/udp/SocketApi.h"
#include "platform/udp/UdpListener.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace udptest {

/// A UDP port that was free a moment ago, found by binding a probe to port 0.
std::uint16_t FreeUdpPort();

/// Whether a new socket can bind `port` on 0.0.0.0, i.e. nobody holds it.
bool PortIsFree(std::uint16_t port);

/// Whether this machine has the IPv6 loopback address ::1 to bind.
bool HasIPv6Loopback();

/// 127.0.0.1 or ::1.
net::Address Loopback(net::Family family);

/// An address the test writes as a literal; an empty Address (0.0.0.0) for text that is none.
net::Address AddressOf(const std::string& text);

/// A plain POSIX socket of one family, bound to a port of its own, that sends datagrams.
class Sender {
public:
    explicit Sender(net::Family family = net::Family::IPv4);
    /// Sends from `local` rather than the address the system picks for each datagram.
    explicit Sender(const net::Address& local);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    /// Sends one datagram to 127.0.0.1; false when the system refused it.
    bool Send(std::uint16_t port, std::string_view bytes);
    /// Sends one datagram to `to`, which must be of the sender's family; false when the system refused it.
    bool SendTo(const net::Address& to, std::uint16_t port, std::string_view bytes);
    /// Sends multicast out of the interface `index` rather than the one the system routes the group to.
    bool SetMulticastInterface(std::uint32_t index);
    /// The port the datagrams come from.
    std::uint16_t LocalPort() const { return localPort_; }

private:
    net::Family family_;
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

/// Keeps what a listener hands out: every datagram read and every error.
struct Recorder {
    /// The bytes of every read, and every read whole.
    std::vector<std::string> datagrams;
    std::vector<udp::Datagram> reads;
    std::vector<ErrorEvent> errors;

    /// Must outlive `listener`'s signals, or be detached first.
    void Attach(udp::UdpListener& listener);
    void Detach(udp::UdpListener& listener);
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
    ReadQueueState,
    TakePendingError,
    Close,
    HostName,
    FirstIPv4Address,
};

/// What a FaultyApi is told to do and what it saw; shared with the test that owns the listener. The host
/// lookups call it from threads of their own: Fail, Throw, Count and the lookups' own settings are safe
/// from any thread.
struct Faults {
    /// The local host as the lookups find it, never the machine's resolver; set before the listener is
    /// made. Only `hostName` has `hostAddress`.
    std::string hostName = "feed-desk";
    std::string hostAddress = "192.0.2.17";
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
    /// Every address lookup finds nothing.
    std::atomic<bool> addressLookupFails = false;
    /// Records the port and succeeds without binding, for ports a test may not really take.
    bool bindRecordsOnly = false;
    std::vector<std::uint16_t> boundPorts;
    std::vector<net::Address> boundAddresses;
    std::vector<net::Family> openedFamilies;
    /// Records the group and succeeds without joining, for tests that must not join outside a namespace.
    bool joinRecordsOnly = false;
    std::vector<net::Group> joinedGroups;
    /// The receive queue size asked of the system instead of the listener's.
    std::optional<int> receiveBufferBytes;
    /// What the socket's queue is said to be instead of what the system says.
    std::optional<udp::QueueState> queueState;

    /// Makes `times` calls of `call` fail with `error`, without reaching the system, once `passes` more
    /// have succeeded.
    void Fail(Call call, int error, int times = 1, int passes = 0);
    /// Makes the next `times` calls of `call` throw std::bad_alloc, without reaching the system.
    void Throw(Call call, int times = 1);
    int Count(Call call) const;

    /// Address lookups wait from now on until ReleaseLookups: a resolver that hangs.
    void HoldLookups();
    void ReleaseLookups();
    /// Address lookups waiting now.
    int HeldLookups() const;
    /// Waits while lookups are held; called by the lookups.
    void AwaitRelease();

    /// Guards the maps above against the lookups' threads.
    mutable std::mutex mutex;

private:
    std::condition_variable released_;
    bool holding_ = false;
    int held_ = 0;
};

/// The real socket layer, except for the failures and answers that Faults dictates; the local host is the
/// one Faults names.
std::unique_ptr<udp::SocketApi> MakeFaultyApi(std::shared_ptr<Faults> faults);

/// A listener with its signals recorded and a port that was free when it was made; over the real socket
/// layer, or over a FaultyApi when `faults` is given. The server is held by pointer so a test can destroy it.
struct Listener {
    explicit Listener(std::shared_ptr<Faults> injected = nullptr);

    std::shared_ptr<Faults> faults;
    std::uint16_t port = FreeUdpPort();
    Recorder recorder;
    std::unique_ptr<udp::UdpListener> server;
    /// What the latest Open came to.
    udp::OpenResult opened;

    /// Opens on this listener's port in decimal unless given a port text, and tells the state reached; a
    /// failure of the open is kept with the errors, as a failure the listener reports.
    udp::ListenerState Open();
    udp::ListenerState Open(const std::string& portText);
};

/// The local host as `listener` looks it up, waiting as long as the lookup takes.
udp::LocalHost LookUpLocalHost(const udp::UdpListener& listener, udp::HostQuery query);

} // namespace udptest
