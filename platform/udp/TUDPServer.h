#pragma once

// The UDP server component: one datagram socket, on 0.0.0.0 with broadcast reception unless told another
// address or multicast groups, notified on the thread that created the component (the UI thread), on which
// every member is called. Failures travel as the OnError event, never as exceptions; the one exception is
// core::EConvertError from OpenListener for a port text that is no number.

#include "core/PortText.h"
#include "platform/udp/Address.h"
#include "platform/udp/SocketApi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace udp {

enum class TSocketState { NotStarted, Closed, Listening };

/// One read from the socket.
struct Datagram {
    std::string bytes;
    /// False when none waited or the read failed (the failure reported), an oversize datagram included.
    bool received = false;
    /// Where it came from: "127.0.0.1:40000", "[::1]:40000".
    std::string sender;
    /// When the kernel took it in, in microseconds since 1970-01-01 UTC; the time of the read where the
    /// kernel did not say.
    std::int64_t arrivalMicros = 0;
};

class TUDPServer {
public:
    using TOnData = std::function<void(TUDPServer& sender, int socket)>;
    using TOnError = std::function<void(TUDPServer& sender, int error, const std::string& msg)>;

    /// Largest datagram delivered; a longer one is discarded with "Message too long".
    static constexpr std::size_t BufferSize = 1024;

    explicit TUDPServer(std::unique_ptr<SocketApi> api = MakePosixSocketApi());
    ~TUDPServer();
    TUDPServer(const TUDPServer&) = delete;
    TUDPServer& operator=(const TUDPServer&) = delete;

    /// Called once per read notification; it should read one datagram (ReadDatagram), since the
    /// notification repeats while one waits.
    TOnData OnData;
    /// Called with a Windows Sockets code and its text for every failure that is reported.
    TOnError OnError;

    TSocketState State() const { return state_; }
    const std::string& Port() const { return port_; }
    void SetPort(std::string port) { port_ = std::move(port); }

    /// The local address to listen on from the next open, IPv4 or IPv6. Without one the listener takes every
    /// IPv4 address, or with groups every address of the groups' family.
    void SetBindAddress(Address address) { bindAddress_ = address; }
    void ClearBindAddress() { bindAddress_.reset(); }
    /// The multicast groups to join from the next open, all of the listening address's family.
    void SetGroups(std::vector<Group> groups) { groups_ = std::move(groups); }
    /// While listening, the address set to listen on as text ("127.0.0.1", "::1"); empty when none was set
    /// and the listener takes every address, for which LocalHostAddress is the one to show.
    const std::string& ListeningAddress() const { return listeningAddress_; }

    const std::string& Version() const { return info_.version; }
    const std::string& Description() const { return info_.description; }
    const std::string& SystemStatus() const { return info_.systemStatus; }

    /// The local host's name; empty after a reported failure.
    std::string LocalHostName();
    /// The first IPv4 address of the local host in dotted decimal; empty on failure.
    std::string LocalHostAddress();

    /// Resolves Port (UDP service name first, then an integer) and starts listening. Throws
    /// core::EConvertError when Port is neither; every other failure goes through OnError.
    void OpenListener();
    /// Stops notifications, throws away queued datagrams and closes the socket.
    void CloseListener();

    /// Reads one datagram of at most BufferSize bytes, with its sender and arrival time.
    Datagram ReadDatagram(int socket);
    /// How many datagrams the kernel has dropped on the socket for want of queue space, as of the latest
    /// datagram read: a drop shows with the first datagram queued after it. 0 before any and after an open.
    std::uint32_t KernelDrops() const { return kernelDrops_; }

private:
    /// Calls OnError, when assigned, with a Windows Sockets code and its text.
    void ReportError(int code);
    void ReportErrno(int error);
    /// The port that Port names; throws core::EConvertError when it names none.
    std::uint16_t ResolvePort() const;
    /// The address the next open binds: the one set, or a wildcard of the groups' family.
    Address ListenAddress() const;
    /// The steps of an open after the socket exists; 0 or the errno of the step that failed.
    int PrepareSocket(const Address& address, std::uint16_t port);
    /// Reads and discards queued datagrams until none waits; 0 or the errno of a failed read.
    int DrainQueue();
    void HandleReadNotification();
    /// The notifier's rest after the queue ran dry is over.
    void EndRest();
    /// Hands one waiting datagram to OnData; false when an error was reported or the listener closed.
    bool DeliverOne();
    /// Stops notifications and closes the socket after a failed open, whatever the close says.
    void ReleaseSocket();

    std::unique_ptr<SocketApi> api_;
    TSocketState state_ = TSocketState::NotStarted;
    StartupInfo info_;
    std::string port_;
    std::optional<Address> bindAddress_;
    std::string listeningAddress_;
    std::vector<Group> groups_;
    std::uint32_t kernelDrops_ = 0;
    // The latest sender and its text: a feed mostly comes from one, so the text is seldom made anew.
    Address sender_;
    std::uint16_t senderPort_ = 0;
    std::string senderText_;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> rearm_;
    char buffer_[BufferSize];
};

} // namespace udp
